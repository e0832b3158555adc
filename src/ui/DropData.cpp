#include "ui/DropData.h"

#include <QUrl>

namespace glintmend {

// Turns a drop's URLs into local paths, keeping only file URLs.
QStringList DroppedFileNames(const QMimeData& data) {
  QStringList names;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    QString name = url.toLocalFile();
    while (name.size() > 1 && name.endsWith(u'/')) name.chop(1);
    if (!name.isEmpty()) names.append(name);
  }
  return names;
}

}  // namespace glintmend
