/*
 * Splits a zip archive into (name, content) parts and builds an archive from parts. Both go
 * through the file at `scratch`, which each call overwrites, because the minizip calls here work
 * on paths.
 */
#include "zipparts.h"

#include <QFile>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace ZipParts {

// Returns an empty list when the scratch file cannot be written or opened as an archive; entries
// come back in archive order.
QList<Part> split(const QByteArray &zip, const QString &scratch)
{
    QFile f(scratch);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(zip);
    f.close();
    QList<Part> parts;
    unzFile uf = unzOpen64(QFile::encodeName(scratch).constData());
    if (!uf)
        return {};
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        QByteArray content;
        // An entry that cannot be opened still appears, with empty content; data is read in 8 KB
        // chunks until the read returns zero or an error.
        if (unzOpenCurrentFile(uf) == UNZ_OK) {
            char buf[8192];
            int n;
            while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0)
                content.append(buf, n);
            unzCloseCurrentFile(uf);
        }
        parts.append({QByteArray(name), content});
    }
    unzClose(uf);
    return parts;
}

QByteArray join(const QList<Part> &parts, const QString &scratch)
{
    // The old scratch file is removed first so that APPEND_STATUS_CREATE starts a new archive.
    QFile::remove(scratch);
    zipFile zf = zipOpen64(QFile::encodeName(scratch).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return {};
    for (const Part &p : parts) {
        zip_fileinfo info{};
        // Every part is deflated at the default level, in list order, under its own name.
        zipOpenNewFileInZip64(zf, p.first.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zf, p.second.constData(), unsigned(p.second.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    // The finished archive is read back from disk; an empty array means the archive or the file
    // could not be opened.
    QFile f(scratch);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}
