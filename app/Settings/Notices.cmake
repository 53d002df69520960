# The notices of the packages the program is built on, for the About page:
# each package's Debian copyright file becomes :/notices/<package>.txt and its
# version :/notices/<package>.version, in a resource file made at configure
# time. A package whose file is missing is logged; its row has no button.
set(TAVRELO_NOTICE_PACKAGES
  libqt6core6 qcoro-qt6-dev nlohmann-json3-dev libvips42 libglib2.0-0 libheif1 libexif12 libjpeg62-turbo
  liblcms2-2 libtesseract5 liblept5 tesseract-ocr-eng libphonenumber8 libicu72 fonts-dejavu-core)
set(notices_dir ${CMAKE_CURRENT_BINARY_DIR}/notices)
file(MAKE_DIRECTORY ${notices_dir})
set(notices_qrc "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/notices\">\n")
foreach(package ${TAVRELO_NOTICE_PACKAGES})
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${copyright})
    message(WARNING "No notice for ${package}: ${copyright} is missing; the About page shows no button for it")
    continue()
  endif()
  configure_file(${copyright} ${notices_dir}/${package}.txt COPYONLY)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
    OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    set(version "")
  endif()
  # The upstream version: no epoch, no Debian revision or +suffix.
  string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
  string(REGEX REPLACE "[-+~].*$" "" version "${version}")
  file(WRITE ${notices_dir}/${package}.version.new "${version}")
  configure_file(${notices_dir}/${package}.version.new ${notices_dir}/${package}.version COPYONLY)
  string(APPEND notices_qrc "    <file alias=\"${package}.txt\">notices/${package}.txt</file>\n")
  string(APPEND notices_qrc "    <file alias=\"${package}.version\">notices/${package}.version</file>\n")
endforeach()
string(APPEND notices_qrc "</qresource>\n</RCC>\n")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/notices.qrc.new "${notices_qrc}")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/notices.qrc.new ${CMAKE_CURRENT_BINARY_DIR}/notices.qrc COPYONLY)
target_sources(TavreloApp PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/notices.qrc)
