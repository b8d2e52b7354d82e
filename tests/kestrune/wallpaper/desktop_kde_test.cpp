// KDE Plasma: the script sent to a stand-in Plasma shell on a bus of our own, and
// the JavaScript string literal a hostile path becomes, parsed back.
#include "desktop_test_support.h"

#include "private_environment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

namespace {

using namespace kestrune::desktop;

// Parses the JavaScript string literal that starts at pos; pos ends after it.
bool ParseJsString(const QString& s, qsizetype& pos, QString& out)
{
    // Only a double or single quote may open the literal; if pos is at the end or on any other
    // character, the function fails and leaves pos where it was.
    if (pos >= s.size() || (s[pos] != u'"' && s[pos] != u'\'')) return false;
    const QChar quote = s[pos++];
    out.clear();
    while (pos < s.size()) {
        const QChar c = s[pos++];
        if (c == quote) return true;
        // A raw line terminator cannot appear inside a JavaScript string, so meeting one means the
        // literal is broken; a valid encoder must write these as escapes.
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) return false;  // ends the literal: broken
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the escape, and so the literal, unterminated.
        if (pos >= s.size()) return false;
        const QChar e = s[pos++];
        switch (e.unicode()) {
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'v': out += u'\v'; break;
        // \0 becomes NUL without looking at the character after it, so the encoder must not follow
        // an escaped NUL with a digit.
        case u'0': out += QChar(0); break;
        case u'x':
        case u'u': {
            const int digits = e == u'x' ? 2 : 4;
            bool ok = false;
            const uint v = s.mid(pos, digits).toUInt(&ok, 16);
            if (!ok || pos + digits > s.size()) return false;
            out += QChar(char16_t(v));
            pos += digits;
            break;
        }
        // Any other escaped character stands for itself. This covers \", \' and \\.
        default:
            out += e;
        }
    }
    // The input ran out before the closing quote appeared.
    return false;
}

// These inputs try to close the string and inject code, mix both quote kinds and backslashes,
// embed every JavaScript line terminator, carry non-Latin and astral characters, and include NUL
// and control characters.
const QString kHostile[] = {
    QStringLiteral("plain"),
    QStringLiteral("\"); desktops()[0].wallpaperPlugin = \"evil\"; (\""),
    QStringLiteral("'single' \\\" back\\slash \\\\ \\u0041"),
    QStringLiteral("new\nline\rreturn") + QChar(0x2028) + QChar(0x2029) + QStringLiteral("</script>"),
    QStringLiteral("Ærø Śląsk Ελλάδα 東京 \U0001F600"),
    QString(QChar(0)) + QStringLiteral("nul\x01\x1f\x7f"),
};

// Each literal must contain only printable ASCII (0x20–0x7e). It must also parse as exactly one
// literal that spans the whole string and decodes to the original text.
TEST(KdeScript, AnyTextBecomesOneAsciiLiteralThatReadsBackTheSame)
{
    for (const QString& text : kHostile) {
        const QString literal = JavaScriptStringLiteral(text);
        for (QChar c : literal) EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7f) << literal.toStdString();
        qsizetype pos = 0;
        QString back;
        ASSERT_TRUE(ParseJsString(literal, pos, back)) << literal.toStdString();
        // pos equal to the size means nothing follows the closing quote.
        EXPECT_EQ(pos, literal.size()) << literal.toStdString();
        EXPECT_EQ(back, text);
    }
}

class KdeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(bus.address()));
        shell.setProcessEnvironment(env);
        shell.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_plasmashell"), {record});
        ASSERT_TRUE(shell.waitForStarted(10000)) << shell.errorString().toStdString();
        QByteArray ready;
        while (!ready.contains('\n') && shell.waitForReadyRead(10000)) ready += shell.readAllStandardOutput();
        // Standard output is gathered until a newline arrives or ten seconds pass with no output.
        // Anything other than "ready" fails the test and shows the shell's standard error.
        ASSERT_EQ(ready.trimmed(), QByteArray("ready")) << shell.readAllStandardError().toStdString();
        // The backend under test finds this connection by the name "kde-test".
        connection = QDBusConnection::connectToBus(QString::fromLatin1(bus.address()), QStringLiteral("kde-test"));
        ASSERT_TRUE(connection.isConnected());
    }
    void TearDown() override
    {
        // The named connection is dropped before the shell is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("kde-test"));
        shell.kill();
        shell.waitForFinished(5000);
    }
    QString recorded()
    {
        QFile f(record);
        // A missing record file yields an empty string, and split then fails.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The script with the picture's literal cut out, and that literal's value.
    bool split(const QString& script, QString& rest, QString& image)
    {
        // This text must match the script byte for byte. Only its first occurrence is used.
        const QString call = QStringLiteral("d.writeConfig(\"Image\", ");
        const qsizetype start = script.indexOf(call);
        if (start < 0) return false;
        qsizetype pos = start + call.size();
        if (!ParseJsString(script, pos, image)) return false;
        // The result keeps everything up to where the opening quote stood, then the placeholder,
        // then whatever follows the closing quote. So two scripts that differ only inside the
        // literal give the same rest.
        rest = script.left(start + call.size()) + QStringLiteral("<IMAGE>") + script.mid(pos);
        return true;
    }

    testsupport::PrivateHome home;
    desktoptest::PrivateSessionBus bus;
    QProcess shell;
    // Members initialise in declaration order, so home exists before this path is built from it.
    QString record = home.home() + QStringLiteral("/script.js");
    // The connection starts out not connected under the same name; SetUp replaces it with a live
    // one.
    QDBusConnection connection{QStringLiteral("kde-test")};
};

TEST_F(KdeTest, TheScriptSetsEveryDesktopAndThePathStaysInsideItsString)
{
    auto backend = CreateKdeBackend(QStringLiteral("kde-test"));
    QString error;
    ASSERT_TRUE(backend->SetWallpaper(QStringLiteral("/plain/picture.png"), WallpaperStyle::Stretch, error)) << error.toStdString();
    QString reference, image;
    ASSERT_TRUE(split(recorded(), reference, image));
    EXPECT_EQ(image, QStringLiteral("file:///plain/picture.png"));
    EXPECT_EQ(reference, QStringLiteral("var all = desktops();\n"
                                        "for (var i = 0; i < all.length; i++) {\n"
                                        "    var d = all[i];\n"
                                        "    d.wallpaperPlugin = \"org.kde.image\";\n"
                                        "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
                                        "    d.writeConfig(\"Image\", <IMAGE>);\n"
                                        "    d.writeConfig(\"FillMode\", 0);\n"
                                        "}\n"));

    // These are the FillMode numbers the script must write for each style.
    const std::pair<WallpaperStyle, int> styles[] = {{WallpaperStyle::Center, 6}, {WallpaperStyle::Tile, 3}, {WallpaperStyle::Stretch, 0},
                                                     {WallpaperStyle::Fill, 2},   {WallpaperStyle::Fit, 1}};
    for (const QString& text : kHostile) {
        // NUL is stripped because a file path cannot contain it. Every other hostile character
        // stays in the path.
        const QString path = QStringLiteral("/pictures/") + QString(text).remove(QChar(0)) + QStringLiteral(".jpg");
        for (const auto& [style, fill] : styles) {
            ASSERT_TRUE(backend->SetWallpaper(path, style, error)) << error.toStdString();
            QString rest;
            ASSERT_TRUE(split(recorded(), rest, image)) << recorded().toStdString();
            EXPECT_EQ(image, FileUri(path));
            // The URI must convert back to exactly the path given.
            EXPECT_EQ(QUrl(image).toLocalFile(), path);
            // Nothing outside the literal differs from the plain script but the fill mode.
            EXPECT_EQ(rest, QString(reference).replace(QStringLiteral("\"FillMode\", 0"), QStringLiteral("\"FillMode\", %1").arg(fill)));
        }
    }
}

// A picture per monitor: the script runs (in a JavaScript engine, against stand-in
// desktops as the shell's scripting gives them) and every containment of a screen,
// whatever its activity, gets that screen's picture, the screens in reading order by
// their geometry; one on no screen gets the first.
TEST_F(KdeTest, EachScreenTakesItsOwnPicture)
{
    // In the harness, screen 0 is at x=1920 and screen 1 at x=0. Screen 1 comes first in reading
    // order and takes a, screen 0 takes b, and the desktop on screen -1 takes the first picture,
    // a.
    auto backend = CreateKdeBackend(QStringLiteral("kde-test"));
    EXPECT_TRUE(backend->SetsPicturePerMonitor());
    QString error;
    // Quotes and a space in a test the escaping when the script really runs.
    const QString a = QStringLiteral("/p/a \"1\".jpg"), b = QStringLiteral("/p/b.jpg");
    ASSERT_TRUE(backend->SetWallpapers({a, b}, WallpaperStyle::Fit, error)) << error.toStdString();
    const QString harness = QStringLiteral(
        "var geometry = {0: {x: 1920, y: 0}, 1: {x: 0, y: 0}};\n"
        "function screenGeometry(s) { return geometry[s]; }\n"
        "function Desktop(screen) { this.screen = screen; this.config = {}; }\n"
        "Desktop.prototype.writeConfig = function (k, v) { this.config[k] = v; };\n"
        "var made = [new Desktop(0), new Desktop(1), new Desktop(0), new Desktop(-1)];\n"
        "function desktops() { return made; }\n"
        "%1\n"
        "made.forEach(function (d) { console.log(d.screen + ' ' + d.wallpaperPlugin + ' ' + d.config.FillMode + ' ' + d.config.Image); });\n")
        .arg(recorded());
    QProcess node;
    // The harness runs under node -e; its console output is one line per desktop, in the order
    // made.
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), harness});
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QString ua = FileUri(a), ub = FileUri(b);
    // Here %1 is b's URI and %2 is a's. FillMode 1 is the value for Fit.
    EXPECT_EQ(QString::fromUtf8(node.readAllStandardOutput()),
              QStringLiteral("0 org.kde.image 1 %1\n1 org.kde.image 1 %2\n0 org.kde.image 1 %1\n-1 org.kde.image 1 %2\n").arg(ub, ua));
}

TEST_F(KdeTest, WithoutThePlasmaShellTheFailureIsReported)
{
    // With the shell gone, the call over the bus has no one to answer it.
    shell.kill();
    shell.waitForFinished(5000);
    QString error;
    EXPECT_FALSE(CreateKdeBackend(QStringLiteral("kde-test"))->SetWallpaper(QStringLiteral("/p.png"), WallpaperStyle::Tile, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Plasma shell: "))) << error.toStdString();
    QString unused;
    // A connection name that was never opened also makes SetWallpaper fail; the error text is not
    // checked.
    EXPECT_FALSE(CreateKdeBackend(QStringLiteral("no-such-connection"))->SetWallpaper(QStringLiteral("/p.png"), WallpaperStyle::Tile, unused));
}

} // namespace
