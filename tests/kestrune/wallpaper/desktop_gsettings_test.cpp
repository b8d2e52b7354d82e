// GNOME, Unity, Budgie, Cinnamon and MATE through the real gsettings tool, on the
// keyfile backend of a private home: the keys are read back as gsettings shows them.
#include "desktop_test_support.h"

#include "private_environment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

namespace {

using namespace kestrune::desktop;

// Holds an apostrophe, double quotes, a backslash, a newline, a tab, non-ASCII letters, a percent
// sequence, URL fragment and query marks and shell substitution syntax. Each must reach gsettings
// unchanged and be encoded in URIs.
const QString kHostilePath = QStringLiteral("/tmp/it's \"quoted\" \\ back\nline\ttab é 東 %20 #frag?q;$(id)`x`.jpg");

// A string as gsettings prints it (GVariant text): single or double quotes, C escapes.
bool ParseGVariantString(QString text, QString& out)
{
    // Only surrounding whitespace such as gsettings' trailing newline is trimmed. The text must
    // open and close with the same quote character, and at least two characters are needed.
    text = text.trimmed();
    if (text.size() < 2 || (text[0] != u'\'' && text[0] != u'"') || text.back() != text[0]) return false;
    out.clear();
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        // Only the opening quote kind must be escaped inside; the other kind is an ordinary
        // character.
        if (c == text[0]) return false;  // an unescaped quote inside
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash must have a character after it before the closing quote, so 'a\' is refused.
        if (++i + 1 >= text.size()) return false;
        c = text[i];
        switch (c.unicode()) {
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'a': out += u'\a'; break;
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'v': out += u'\v'; break;
        case u'u':
        case u'U': {
            const int digits = c == u'u' ? 4 : 8;
            bool ok = false;
            const uint code = text.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok) return false;
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            i += digits;
            break;
        }
        default:
            // Any other escaped character stands for itself, so 'it\'s' gives "it's".
            out += c;  // \\ \' \"
        }
    }
    return true;
}

class GSettingsTest : public ::testing::Test {
protected:
    QString get(const QString& schema, const QString& key)
    {
        QByteArray out;
        // Returns marker strings instead of empty text, so a failed run or unparsable output shows
        // in the assertion message instead of looking like an empty value.
        if (!desktoptest::RunTool(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key}, &out)) return QStringLiteral("<failed>");
        QString value;
        return ParseGVariantString(QString::fromUtf8(out), value) ? value : QStringLiteral("<unparsed: %1>").arg(QString::fromUtf8(out));
    }

    testsupport::PrivateHome home;
    // The keyfile backend keeps values in a file under the private home rather than a running
    // settings service; the system schema folder supplies the real schemas.
    testsupport::ScopedEnv backend{"GSETTINGS_BACKEND", QByteArray("keyfile")};
    testsupport::ScopedEnv schemas{"GSETTINGS_SCHEMA_DIR", QByteArray("/usr/share/glib-2.0/schemas")};
    std::shared_ptr<kestrune::platform::ProcessRunner> runner = std::make_shared<kestrune::platform::QProcessRunner>();
};

TEST_F(GSettingsTest, EveryDesktopOfTheFamilyInEveryStyle)
{
    struct Desktop {
        DesktopKind kind;
        const char* schema;
        bool uri, dark;
    };
    // uri picks whether the picture is stored as a file URI in picture-uri or as a plain path in
    // picture-filename. dark adds the check that picture-uri-dark gets the same URI.
    const Desktop desktops[] = {
        {DesktopKind::Gnome, "org.gnome.desktop.background", true, true},
        {DesktopKind::Unity, "org.gnome.desktop.background", true, true},
        {DesktopKind::Budgie, "org.gnome.desktop.background", true, true},
        {DesktopKind::Cinnamon, "org.cinnamon.desktop.background", true, false},
        {DesktopKind::Mate, "org.mate.background", false, false},
    };
    // Maps each style to the picture-options nick gsettings shows for it.
    const std::pair<WallpaperStyle, const char*> styles[] = {
        {WallpaperStyle::Center, "centered"}, {WallpaperStyle::Tile, "wallpaper"}, {WallpaperStyle::Stretch, "stretched"},
        {WallpaperStyle::Fill, "zoom"},       {WallpaperStyle::Fit, "scaled"}};
    for (const Desktop& d : desktops) {
        const QString schema = QLatin1String(d.schema);
        auto backend = CreateBackend(d.kind, runner);
        EXPECT_TRUE(backend->SetsPicture());
        for (const auto& [style, nick] : styles) {
            // Appending the style number makes every set write a new path, so a value left over
            // from the previous style cannot pass.
            const QString path = kHostilePath + QString::number(int(style));
            QString error;
            ASSERT_TRUE(backend->SetWallpaper(path, style, error)) << d.schema << ": " << error.toStdString();
            EXPECT_EQ(get(schema, QStringLiteral("picture-options")), QLatin1String(nick)) << d.schema;
            if (d.uri) {
                const QString uri = get(schema, QStringLiteral("picture-uri"));
                EXPECT_EQ(uri, FileUri(path));
                EXPECT_EQ(QUrl(uri).toLocalFile(), path) << uri.toStdString();
                // The URI must percent-encode the space, double quotes, backslash and newline,
                // while the apostrophe stays literal.
                EXPECT_TRUE(uri.startsWith(QStringLiteral("file:///tmp/it's%20%22quoted%22%20%5C%20back%0Aline")))
                    << uri.toStdString();
            } else {
                EXPECT_EQ(get(schema, QStringLiteral("picture-filename")), path);
            }
            if (d.dark) {
                EXPECT_EQ(get(schema, QStringLiteral("picture-uri-dark")), FileUri(path));
            }
        }
    }
}

// Before GNOME 42 the schema had no dark picture: setting still works.
TEST_F(GSettingsTest, AnOlderSchemaWithoutTheDarkPicture)
{
    // Builds and compiles a schema that has picture-uri and picture-options but no
    // picture-uri-dark. Pointing GSETTINGS_SCHEMA_DIR at it checks that the GNOME backend still
    // succeeds when that key is absent.
    const QString dir = home.home() + QStringLiteral("/schemas");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile xml(dir + QStringLiteral("/org.gnome.desktop.background.gschema.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(R"(<schemalist>
  <enum id="org.gnome.desktop.GDesktopBackgroundStyle">
    <value nick="none" value="0"/><value nick="wallpaper" value="1"/><value nick="centered" value="2"/>
    <value nick="scaled" value="3"/><value nick="stretched" value="4"/><value nick="zoom" value="5"/>
  </enum>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-uri" type="s"><default>''</default></key>
    <key name="picture-options" enum="org.gnome.desktop.GDesktopBackgroundStyle"><default>'zoom'</default></key>
  </schema>
</schemalist>
)");
    xml.close();
    QByteArray err;
    ASSERT_TRUE(desktoptest::RunTool(QStringLiteral("glib-compile-schemas"), {dir}, nullptr, &err)) << err.toStdString();
    testsupport::ScopedEnv old("GSETTINGS_SCHEMA_DIR", QFile::encodeName(dir));
    QString error;
    ASSERT_TRUE(CreateBackend(DesktopKind::Gnome, runner)->SetWallpaper(QStringLiteral("/p/a.png"), WallpaperStyle::Tile, error))
        << error.toStdString();
    EXPECT_EQ(get(QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri")), QStringLiteral("file:///p/a.png"));
    EXPECT_EQ(get(QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-options")), QStringLiteral("wallpaper"));
}

TEST_F(GSettingsTest, AMissingSchemaIsAnError)
{
    // The private home holds no compiled schemas, so gsettings cannot find the MATE schema.
    // SetWallpaper must then return false with an error starting "gsettings failed".
    testsupport::ScopedEnv none("GSETTINGS_SCHEMA_DIR", QFile::encodeName(home.home()));
    QString error;
    EXPECT_FALSE(CreateBackend(DesktopKind::Mate, runner)->SetWallpaper(QStringLiteral("/p/a.png"), WallpaperStyle::Tile, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("gsettings failed"))) << error.toStdString();
}

} // namespace
