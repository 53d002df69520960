/*
 * Proves that a JPEG's data decodes to the last row by running libjpeg over a file descriptor and
 * throwing the pixels away. The entry function plugs in a data source that reads by offset and an
 * error handler that jumps back out on fatal errors and remembers warnings about damaged data.
 * Both structs live on its stack, and the callbacks reach them through the pointers libjpeg passes
 * along.
 */
#include "CaptureMonitor/JpegDecodeProof.h"

#include <array>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <unistd.h>

#include <jerror.h>

namespace tavrelo {

namespace {

// The libjpeg struct must stay the first member, since the callbacks cast its address back to the
// whole object.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
    bool dataWarning = false;
};

/// Warnings that say nothing about the decoded pixels.
bool isHarmless(int code) {
    return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
           code == JWRN_BOGUS_ICC;
}

// libjpeg requires that error_exit never returns, so this jumps to the setjmp in the entry
// function.
[[noreturn]] void escape(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

void noteMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings, the rest trace messages; libjpeg carries on after a warning,
    // so the flag is what keeps it.
    if (level < 0 && !isHarmless(cinfo->err->msg_code)) reinterpret_cast<ErrorManager*>(cinfo->err)->dataWarning = true;
}

struct DescriptorSource {
    jpeg_source_mgr pub;
    int fd;
    // Where the next pread starts; the descriptor's own position is neither used nor moved.
    off_t offset = 0;
    std::array<JOCTET, 65536> buffer{};
};

boolean fill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<DescriptorSource*>(cinfo->src);
    const ssize_t got = ::pread(src->fd, src->buffer.data(), src->buffer.size(), src->offset);
    if (got <= 0) {
        // The end of the file in mid-image: libjpeg's own answer, a warning
        // and an end marker, which the warning check turns into a failure.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.next_input_byte = src->buffer.data();
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->offset += got;
    src->pub.next_input_byte = src->buffer.data();
    src->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void skip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<DescriptorSource*>(cinfo->src);
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    // With 100 bytes buffered, skipping 300 moves the offset on by 200 and empties the buffer, so
    // the next read refills from there.
    src->offset += static_cast<off_t>(n - src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
}

void nothing(j_decompress_ptr) {}

} // namespace

JpegProof proveJpegDecodes(int descriptor, std::size_t memoryBudget) {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    DescriptorSource source{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = escape;
    errors.pub.emit_message = noteMessage;
    // Has to be set before the first libjpeg call that can fail; fatal errors from all the calls
    // below land here.
    if (setjmp(errors.escape) != 0) {
        const bool overBudget = errors.pub.msg_code == JERR_NO_BACKING_STORE;
        jpeg_destroy_decompress(&cinfo);
        return overBudget ? JpegProof::overBudget : JpegProof::incomplete;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(memoryBudget);
    source.fd = descriptor;
    source.pub.init_source = nothing;
    source.pub.fill_input_buffer = fill;
    source.pub.skip_input_data = skip;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = nothing;
    cinfo.src = &source.pub;

    jpeg_read_header(&cinfo, TRUE);
    // At one eighth scale the compressed data is still read in full, but far fewer pixels are
    // computed: 4000 by 3000 comes out as 500 by 375.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    // The row lives in libjpeg's pool, freed with the decoder on every way out.
    JSAMPARRAY rows =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                   cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    }
    const bool allRows = cinfo.output_scanline == cinfo.output_height;
    jpeg_finish_decompress(&cinfo); // reads on to the end marker
    jpeg_destroy_decompress(&cinfo);
    // Checked after finishing, so that a warning raised on the way to the end marker counts too.
    return allRows && !errors.dataWarning ? JpegProof::complete : JpegProof::incomplete;
}

} // namespace tavrelo
