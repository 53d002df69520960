#pragma once
// Identifiers travel in the editor's signals; Qt needs to know the type once.

#include "Foundation/Uuid.h"

#include <QMetaType>

Q_DECLARE_METATYPE(tavrelo::Uuid)
