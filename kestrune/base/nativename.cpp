#include "kestrune/base/utility.h"

#include "base/fileops.h"
#include "base/xdgfolders.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune {
namespace {

QString NamesFolder()
{
    return platform::XdgCacheHome() + QStringLiteral("/wendlow/names");
}

} // namespace

QString PathForNativeName(const QByteArray& native)
{
    const QString decoded = QFile::decodeName(native);
#ifdef Q_OS_WIN
    return decoded;
#else
    if (QFile::encodeName(decoded) == native) return decoded;
    const QByteArray target = native.startsWith('/') ? native : QFile::encodeName(QDir::currentPath()) + '/' + native;
    if (::access(target.constData(), F_OK) != 0) return decoded;  // no file: nothing to name
    // The suffix stays: desktops and our sniffer use it for types without a signature.
    QString suffix;
    const qsizetype dot = native.lastIndexOf('.');
    if (dot > native.lastIndexOf('/')) {
        for (char c : native.mid(dot + 1).left(8)) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) suffix += QLatin1Char(c);
        }
    }
    const QString folder = NamesFolder();
    if (platform::MakePath(folder, true).failed()) return decoded;
    const QString link = folder + u'/' +
                         QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32)) +
                         (suffix.isEmpty() ? QString() : u'.' + suffix);
    const QByteArray linkName = QFile::encodeName(link);
    char current[4096];
    const ssize_t n = ::readlink(linkName.constData(), current, sizeof current);
    if (n >= 0 && QByteArray(current, int(n)) == target) return link;
    ::unlink(linkName.constData());
    if (::symlink(target.constData(), linkName.constData()) == 0) return link;
    // Two folder scans (one replacing the other) may name the same file at once: the
    // other's link is as good as ours.
    const ssize_t again = ::readlink(linkName.constData(), current, sizeof current);
    return again >= 0 && QByteArray(current, int(again)) == target ? link : decoded;
#endif
}

namespace {

#ifndef Q_OS_WIN
// Which of the patterns a folder entry's name matches. The picture patterns
// ("*.jpg") are matched on the name's bytes, folding ASCII case; the wildcard's
// regular expression, on the decoded name, decides where bytes cannot: any other
// pattern, and a name with bytes past ASCII, since Unicode folds a few letters onto
// ASCII ones ("\u017F" is an "s" without regard to case).
class NameMatcher {
public:
    explicit NameMatcher(const QStringList& patterns)
    {
        static const QRegularExpression kSuffixOnly(QStringLiteral("^\\*\\.[A-Za-z0-9]+$"));
        for (const QString& pattern : patterns) {
            Pattern p;
            if (kSuffixOnly.match(pattern).hasMatch()) p.suffix = pattern.mid(1).toLower().toLatin1();
            p.regex = QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                         QRegularExpression::CaseInsensitiveOption);
            m_patterns.push_back(std::move(p));
        }
    }

    // Calls found(i) for every pattern i the name matches, in pattern order.
    template <typename Found>
    void Match(const QByteArray& name, Found&& found) const
    {
        QString decoded;
        bool isDecoded = false;
        for (size_t i = 0; i < m_patterns.size(); ++i) {
            const Pattern& p = m_patterns[i];
            if (!p.suffix.isEmpty() && EndsWithFolded(name, p.suffix)) {
                found(int(i));
                continue;
            }
            // ASCII bytes are whole characters: a tail of them is the decoded name's
            // tail, and it did not match.
            if (!p.suffix.isEmpty() && AsciiTail(name, p.suffix.size())) continue;
            if (!isDecoded) {
                decoded = QFile::decodeName(name);
                isDecoded = true;
            }
            if (p.regex.match(decoded).hasMatch()) found(int(i));
        }
    }

private:
    struct Pattern {
        QByteArray suffix;  // lower case, with its dot; empty: the expression decides
        QRegularExpression regex;
    };
    static bool AsciiTail(const QByteArray& name, qsizetype length)
    {
        for (qsizetype k = std::max<qsizetype>(0, name.size() - length); k < name.size(); ++k) {
            if (static_cast<unsigned char>(name[k]) >= 0x80) return false;
        }
        return true;
    }
    static bool EndsWithFolded(const QByteArray& name, const QByteArray& suffix)
    {
        if (name.size() < suffix.size()) return false;
        const char* tail = name.constData() + (name.size() - suffix.size());
        for (qsizetype k = 0; k < suffix.size(); ++k) {
            char c = tail[k];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != suffix[k]) return false;
        }
        return true;
    }
    std::vector<Pattern> m_patterns;
};
#endif

} // namespace

QStringList ListFolderFiles(const QString& folder, const QString& pattern)
{
    QStringList paths;
    ListFolderFilesInBatches(folder, {pattern}, std::numeric_limits<int>::max(),
                             [&paths](QList<QStringList>&& byPattern) { paths += byPattern.first(); });
    return paths;
}

bool ListFolderFilesInBatches(const QString& folder, const QStringList& patterns, int batchSize, const FolderListSink& sink,
                              const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const QString prefix = folder.endsWith(u'/') || folder.endsWith(NativeSeparator()) ? folder : folder + NativeSeparator();
    if (patterns.isEmpty()) return !stopped();
#ifdef Q_OS_WIN
    const QDir dir(folder);
    const qsizetype piece = std::max(1, batchSize);
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (stopped()) return false;
        QList<QStringList> byPattern(patterns.size());
        for (const QString& name : dir.entryList({patterns[i]}, QDir::Files | QDir::Hidden, QDir::Unsorted)) {
            byPattern[i] << prefix + name;
            if (byPattern[i].size() < piece) continue;
            if (stopped()) return false;
            sink(std::move(byPattern));
            byPattern = QList<QStringList>(patterns.size());
        }
        sink(std::move(byPattern));
    }
    return !stopped();
#else
    // Qt's listing decodes every name, and a name that is not valid UTF-8 loses its
    // bytes on the way: the names are read as bytes here. One pass serves every
    // pattern: a large folder is read once, not once per pattern.
    const NameMatcher matcher(patterns);
    const QByteArray base = QFile::encodeName(prefix);
    const QString decodedBase = QFile::decodeName(base);
    DIR* dir = ::opendir(base.constData());
    if (!dir) return !stopped();
    // What is found is held until the folder is read, then handed over in pattern
    // order: a list that takes it only ever appends. A slow folder (a network share)
    // hands over what it has every quarter of a second, so it shows while it is read.
    using Clock = std::chrono::steady_clock;
    constexpr auto kMaxWait = std::chrono::milliseconds(250);
    batchSize = std::max(1, batchSize);
    QList<QStringList> pending(patterns.size());
    int pendingCount = 0;
    auto lastSent = Clock::now();
    const auto send = [&] {
        QList<QStringList> piece(patterns.size());
        int inPiece = 0;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            for (qsizetype from = 0; from < pending[i].size();) {
                const qsizetype take = std::min<qsizetype>(pending[i].size() - from, batchSize - inPiece);
                piece[i] += pending[i].mid(from, take);
                from += take;
                inPiece += int(take);
                if (inPiece == batchSize) {
                    if (stopped()) return false;
                    sink(std::move(piece));
                    piece = QList<QStringList>(patterns.size());
                    inPiece = 0;
                }
            }
        }
        if (inPiece > 0) {
            if (stopped()) return false;
            sink(std::move(piece));
        }
        pending = QList<QStringList>(patterns.size());
        pendingCount = 0;
        lastSent = Clock::now();
        return true;
    };
    unsigned entries = 0;
    bool completed = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (stopped()) {
            completed = false;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Regular files, links followed: a FIFO would hang whoever opens it. The
        // folder's own record of the type saves a look at every plain file.
        const unsigned char type = entry->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
        bool checked = type == DT_REG;
        bool regular = checked;
        QString path;
        matcher.Match(name, [&](int i) {
            if (!checked) {
                struct stat st {};
                regular = ::stat((base + name).constData(), &st) == 0 && S_ISREG(st.st_mode);
                checked = true;
            }
            if (!regular) return;
            if (path.isEmpty()) {
                bool ascii = true;
                for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
                path = ascii ? decodedBase + QLatin1String(name) : PathForNativeName(base + name);
            }
            pending[i] << path;
            ++pendingCount;
        });
        if ((++entries % 256) == 0 && pendingCount > 0 && Clock::now() - lastSent >= kMaxWait && !send()) {
            completed = false;
            break;
        }
    }
    ::closedir(dir);
    if (!completed || (pendingCount > 0 && !send())) return false;
    return !stopped();
#endif
}

bool RemoveNamedFile(const QString& path)
{
#ifndef Q_OS_WIN
    // A link of ours stands for a file whose name has no Unicode form: that file goes,
    // and the link with it.
    if (QFileInfo(path).absolutePath() == QFileInfo(NamesFolder()).absoluteFilePath()) {
        const QByteArray link = QFile::encodeName(path);
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && size_t(n) < sizeof target) {
            if (::unlink(QByteArray(target, int(n)).constData()) != 0) return false;
            ::unlink(link.constData());
            return true;
        }
    }
#endif
    return QFile::remove(path);
}

} // namespace kestrune
