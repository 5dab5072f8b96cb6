/*
 * Reads .xls workbooks by running FreeXL in a forked child process and decoding its output in the
 * parent. Each open or forEachRow creates one Worker, which forks. The child runs work, sends
 * length-prefixed QDataStream frames over a pipe (sheet names, or one frame per row holding a
 * value, then Done) and exits. The parent reads the frames through Worker::next, where two minutes
 * of silence marks the child as hung. It then judges the result by both the frames and the exit
 * status from Worker::finish, so a missing Done frame, a crash or a hang all count as a damaged
 * file.
 */
#include "xlsreader.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <cmath>
#include <csignal>
#include <freexl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/** Silence from the worker for this long means it hangs on the file. */
constexpr int WorkerTimeoutMs = 120000;

/** Plain decimal text of a stored double, without the binary noise of its 16th digit. */
QString doubleText(double d)
{
    // Negative zero also compares equal to 0, so it prints as "0" too.
    if (d == 0)
        return QStringLiteral("0");
    // Rounding to 15 significant digits drops the noise first. For example, 0.1 + 0.2 is stored as
    // 0.30000000000000004, becomes 0.3 here and prints as "0.3". Printing with 'f' then keeps the
    // text out of exponent notation.
    const double rounded = QString::number(d, 'g', 15).toDouble();
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

/** Searches the file for the stream name an encrypted Office document carries. */
bool looksEncrypted(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray names[] = {
        QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32),
        QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28),
    };
    // The last 64 bytes of each chunk are carried into the next one. That is longer than either
    // name (32 and 28 bytes), so a name split across a 1 MiB boundary is still found.
    QByteArray carry;
    while (!f.atEnd()) {
        const QByteArray chunk = carry + f.read(1 << 20);
        for (const QByteArray &n : names)
            if (chunk.contains(n))
                return true;
        carry = chunk.right(64);
    }
    return false;
}

// What the worker sends: frames of a 32-bit length and a QDataStream body.
enum class Message : qint32 {
    OpenFailed,   // rc
    Password,     //
    Sheets,       // names
    SheetFailed,  // rc (select or dimensions)
    Row,          // row number (from 1), progress, cells (column, kind, text)
    CellFailed,   // row number
    Done,
};

// ::write may write only part of the buffer or be interrupted. The loop resumes after each partial
// write and retries on EINTR, and any other error or a zero-byte write gives false.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void send(int fd, Message type, const std::function<void(QDataStream &)> &body = {})
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(type);
        if (body)
            body(out);
    }
    // A frame is a native-order 32-bit size followed by the body. Parent and child are the same
    // forked program, so both sides use the same byte order.
    const quint32 size = quint32(bytes.size());
    // A failed write ends the child with status 3. Worker::finish counts only status 0 as Done, so
    // this is reported as Died.
    if (!writeAll(fd, reinterpret_cast<const char *>(&size), sizeof size) || !writeAll(fd, bytes.constData(), bytes.size()))
        ::_exit(3);
}

/** The worker's side: opens the file and reports the sheet names, or every row of one sheet. */
[[noreturn]] void work(int fd, const QByteArray &path, int sheet)
{
    const void *handle = nullptr;
    const int rc = freexl_open(path.constData(), &handle);
    // The child ends with _exit rather than a return, because it is a copy of the whole program
    // and _exit skips the atexit handlers and static destructors inherited from the parent.
    if (rc != FREEXL_OK) {
        send(fd, Message::OpenFailed, [rc](QDataStream &o) { o << qint32(rc); });
        ::_exit(0);
    }
    // A negative sheet selects the listing mode used by XlsReader::open: the password check, then
    // the names, then Done.
    if (sheet < 0) {
        unsigned int password = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
            send(fd, Message::Password);
            ::_exit(0);
        }
        unsigned int count = 0;
        QStringList names;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK) {
            // The index type is unsigned short, so the loop also stops at 0xFFFF to keep the
            // counter from wrapping.
            for (unsigned short i = 0; i < count && i < 0xFFFF; ++i) {
                const char *name = nullptr;
                if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || !name) {
                    // One unreadable name fails the whole open, reported with the illegal-index
                    // code.
                    send(fd, Message::OpenFailed, [](QDataStream &o) { o << qint32(FREEXL_BIFF_ILLEGAL_SHEET_INDEX); });
                    ::_exit(0);
                }
                names << QString::fromUtf8(name);
            }
        }
        // If the sheet count cannot be read, an empty list is sent, and the parent then reports
        // that the file has no sheets.
        send(fd, Message::Sheets, [&](QDataStream &o) { o << names; });
        send(fd, Message::Done);
        ::_exit(0);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The parent treats SheetFailed like any unexpected frame, refusing the sheet as unreadable.
    if (freexl_select_active_worksheet(handle, (unsigned short)sheet) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        send(fd, Message::SheetFailed);
        ::_exit(0);
    }
    QList<XlsxCell> cells;
    // Every cell within the dimensions is queried, but only cells with a value are kept. The list
    // grows to the last such column + 1, and any gaps stay default cells. Example: values in
    // columns 0 and 3 give four cells, with the middle two empty.
    for (unsigned int r = 0; r < rows; ++r) {
        cells.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                send(fd, Message::CellFailed, [r](QDataStream &o) { o << qint32(r + 1); });
                ::_exit(0);
            }
            XlsxCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell = {XlsxCell::Kind::Number, QString::number(v.value.int_value), QStringLiteral("General")};
                break;
            case FREEXL_CELL_DOUBLE:
                // Infinite and NaN values have no plain decimal text, so they become the #NUM!
                // error cell.
                if (std::isfinite(v.value.double_value))
                    cell = {XlsxCell::Kind::Number, doubleText(v.value.double_value), QStringLiteral("General")};
                else
                    cell = {XlsxCell::Kind::Error, QStringLiteral("#NUM!")};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                // An empty text is left as an empty cell and so is skipped below.
                if (v.value.text_value && *v.value.text_value)
                    cell = {XlsxCell::Kind::Text, QString::fromUtf8(v.value.text_value)};
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value)
                    cell = {XlsxCell::Kind::Date, QString::fromUtf8(v.value.text_value)};
                break;
            default:
                break;
            }
            if (cell.kind == XlsxCell::Kind::Empty)
                continue;
            if (c >= cells.size())
                cells.resize(c + 1);
            cells[c] = cell;
        }
        // Rows without any value send no frame, so the handler sees only rows holding a value,
        // numbered from 1.
        if (cells.isEmpty())
            continue;
        send(fd, Message::Row, [&](QDataStream &o) {
            // Progress is the share of rows scanned. Example: row index 49 of 200 gives 50 / 200 =
            // 0.25.
            o << qint32(r + 1) << double(r + 1) / double(rows) << qint32(cells.size());
            for (const XlsxCell &cell : std::as_const(cells))
                o << qint32(cell.kind) << cell.text << cell.numberFormat;
        });
    }
    send(fd, Message::Done);
    ::_exit(0);
}

/** The parent's side: the worker's frames as they come, and how it ended. */
class Worker
{
public:
    enum class End { Done, Died, Hung, NotStarted };

    Worker(const QString &fileName, int sheet)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const QByteArray path = QFile::encodeName(fileName);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            work(fds[1], path, sheet);
        }
        ::close(fds[1]);
        // After a failed fork, m_fd stays -1, so started() is false and XlsReader::open builds its
        // message from errno.
        if (m_pid < 0) {
            ::close(fds[0]);
            return;
        }
        m_fd = fds[0];
    }
    ~Worker()
    {
        // Killing and reaping here means every early return in XlsReader leaves no running child
        // behind.
        finish(true);
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    bool started() const { return m_fd >= 0; }

    /** The next frame; false at the end of the worker's output (see end()). */
    bool next(QByteArray *frame)
    {
        quint32 size = 0;
        if (!readExactly(reinterpret_cast<char *>(&size), sizeof size))
            return false;
        if (size > 256u * 1024 * 1024)
            return false;
        frame->resize(qsizetype(size));
        return readExactly(frame->data(), qsizetype(size));
    }

    /** Waits for the worker (kills it when `stop`); how it ended. */
    End finish(bool stop = false)
    {
        // After the first call m_pid is 0, so later calls, including the destructor's, return the
        // stored result without waiting again.
        if (m_pid <= 0)
            return m_end;
        if (stop || m_hung)
            ::kill(m_pid, SIGKILL);
        int status = 0;
        // waitpid is retried only while a signal interrupts it.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        // A child stopped with SIGKILL does not exit normally, so a stopped worker counts as Died
        // unless it was marked hung.
        if (m_hung)
            m_end = End::Hung;
        else
            m_end = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? End::Done : End::Died;
        return m_end;
    }

private:
    bool readExactly(char *data, qsizetype size)
    {
        while (size > 0) {
            pollfd p{m_fd, POLLIN, 0};
            // Each wait has its own two-minute limit, so a large file that keeps sending never
            // times out. Only a silent child does.
            const int ready = ::poll(&p, 1, WorkerTimeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                m_hung = true;
                return false;
            }
            const ssize_t n = ::read(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte read is end of file, meaning the child's write end is closed. A frame
            // cut short there also ends reading.
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_hung = false;
    End m_end = End::NotStarted;
};

} // namespace

XlsReader::~XlsReader()
{
    close();
}

void XlsReader::close()
{
    m_open = false;
    m_sheets.clear();
}

bool XlsReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool XlsReader::open(const QString &fileName)
{
    close();
    m_fileName = fileName;
    m_error.clear();
    const QString shown = QFileInfo(fileName).fileName();
    if (!QFileInfo::exists(fileName))
        return fail(QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(fileName)));
    const QString damaged = QStringLiteral("文件 %1 不是有效的 Excel（.xls）文件，或文件已损坏。").arg(shown);

    // A sheet of -1 makes the child list the sheet names instead of reading rows.
    Worker worker(fileName, -1);
    if (!worker.started())
        return fail(QStringLiteral("无法读取文件 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray frame;
    QStringList names;
    bool done = false;
    while (worker.next(&frame)) {
        QDataStream in(frame);
        qint32 type = 0;
        in >> type;
        switch (Message(type)) {
        case Message::OpenFailed: {
            qint32 rc = 0;
            in >> rc;
            // No further frames are needed, so the worker is killed at once and its exit status is
            // ignored.
            worker.finish(true);
            // The file is searched for encryption markers before the code is interpreted, so an
            // encrypted workbook gets the password message whatever code came back.
            if (looksEncrypted(fileName))
                return fail(QStringLiteral("文件 %1 设置了打开密码（已加密），请在 Excel 中取消密码后再导入。").arg(shown));
            if (rc == FREEXL_INSUFFICIENT_MEMORY)
                return fail(QStringLiteral("文件 %1 过大，内存不足，无法读取。").arg(shown));
            return fail(QStringLiteral("文件 %1 不是有效的 Excel（.xls）文件，或文件已损坏（%2）。").arg(shown).arg(rc));
        }
        case Message::Password:
            worker.finish(true);
            return fail(QStringLiteral("文件 %1 设置了打开密码（已加密），请在 Excel 中取消密码后再导入。").arg(shown));
        case Message::Sheets:
            in >> names;
            break;
        case Message::Done:
            // Done counts only if its frame decoded cleanly.
            done = in.status() == QDataStream::Ok;
            break;
        default:
            break;
        }
    }
    // Success needs both a clean exit and a Done frame. A child that crashed after sending the
    // names still gives the damaged message.
    if (worker.finish() != Worker::End::Done || !done)
        return fail(damaged);
    if (names.isEmpty())
        return fail(QStringLiteral("文件 %1 中没有工作表。").arg(shown));
    m_sheets = names;
    m_open = true;
    return true;
}

bool XlsReader::forEachRow(int sheet, const XlsxReader::RowHandler &handler)
{
    m_error.clear();
    m_progress = 0;
    const QString shown = QFileInfo(m_fileName).fileName();
    if (!m_open)
        return fail(QStringLiteral("文件 %1 尚未打开。").arg(shown));
    // The message numbers sheets from 1, so index 4 is shown as 5.
    if (sheet < 0 || sheet >= m_sheets.size())
        return fail(QStringLiteral("工作表编号 %1 不存在。").arg(sheet + 1));
    const QString unreadable = QStringLiteral("文件 %1 的工作表“%2”无法读取，文件可能已损坏。").arg(shown, m_sheets[sheet]);

    Worker worker(m_fileName, sheet);
    if (!worker.started())
        return fail(unreadable);
    QByteArray frame;
    QList<XlsxCell> cells;
    bool done = false;
    // The loop ends at Done, and nothing after that frame is read.
    while (!done && worker.next(&frame)) {
        QDataStream in(frame);
        qint32 type = 0;
        in >> type;
        switch (Message(type)) {
        case Message::Row: {
            qint32 row = 0, count = 0;
            double progress = 0;
            in >> row >> progress >> count;
            // A negative or oversized count marks the frame as corrupt, and it is refused before
            // the cell list is resized to it.
            if (in.status() != QDataStream::Ok || count < 0 || count > 65536)
                return fail(unreadable);
            cells.resize(count);
            for (XlsxCell &c : cells) {
                qint32 kind = 0;
                in >> kind >> c.text >> c.numberFormat;
                c.kind = XlsxCell::Kind(kind);
            }
            if (in.status() != QDataStream::Ok)
                return fail(unreadable);
            // Progress is stored before the handler runs, so readProgress called from inside the
            // handler reports the current row.
            m_progress = progress;
            // A false from the handler is a normal stop: the child is killed and the read counts
            // as a success.
            if (!handler(row, cells)) {
                worker.finish(true);
                return true;
            }
            break;
        }
        case Message::CellFailed: {
            qint32 row = 0;
            in >> row;
            return fail(QStringLiteral("文件 %1 的工作表“%2”第 %3 行无法读取，文件可能已损坏。")
                            .arg(shown, m_sheets[sheet])
                            .arg(row));
        }
        case Message::Done:
            done = true;
            break;
        default:
            // SheetFailed, OpenFailed or any unknown type ends up here and refuses the sheet.
            return fail(unreadable);
        }
    }
    if (worker.finish() != Worker::End::Done || !done)
        return fail(unreadable);
    // Progress is set to 1 only after a clean end.
    m_progress = 1;
    return true;
}
