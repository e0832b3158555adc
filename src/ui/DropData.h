#pragma once
#include <QMimeData>
#include <QStringList>

namespace glintmend {

// The local file names a drop carries, in the drop's order, whole; a name
// that came with a trailing "/" (a folder) loses it. Other addresses are
// left out.
QStringList DroppedFileNames(const QMimeData& data);

}  // namespace glintmend
