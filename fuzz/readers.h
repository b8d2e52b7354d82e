// The readers of the program's own text and XML files, each as the harness takes it:
// kMaxInput, a bound well above any real file of the kind, and Read, which reads the
// bytes and aborts when something that must hold does not (what was read writes back
// and reads again to the same thing).
#pragma once

#include "harness.h"

#include "kestrune/base/ini.h"
#include "kestrune/base/numeric.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/scene/scenegraph.h"
#include "settings/hivestore.h"
#include "slidelistfile.h"

#include <QtCore/QStringList>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace fuzzing {

// Scene files, in normal and template mode (the first byte picks): what loads saves
// and loads again with as many objects.
struct SceneFile {
    static constexpr std::size_t kMaxInput = 256 * 1024;
    static void Read(QByteArrayView bytes)
    {
        const bool asTemplate = !bytes.isEmpty() && (bytes[0] & 1);
        SceneGraph scene;
        QString why;
        if (!XMLLoader::LoadScene(&scene, WriteInput(bytes, QStringLiteral("scene.xml")), asTemplate, &why)) return;
        SceneGraph again;
        if (!XMLLoader::LoadScene(&again, WriteInput(XMLLoader::SceneToXml(&scene, asTemplate), QStringLiteral("again.xml")),
                                  asTemplate, &why) ||
            again.GetSceneObjectCount() != scene.GetSceneObjectCount())
            std::abort();
    }
};

// Template files: the same.
struct TemplateFile {
    static constexpr std::size_t kMaxInput = 256 * 1024;
    static void Read(QByteArrayView bytes)
    {
        SceneGraph scene;
        QString why;
        if (!XMLLoader::LoadTemplate(&scene, WriteInput(bytes, QStringLiteral("template.xml")), &why)) return;
        SceneGraph again;
        if (!XMLLoader::LoadTemplate(&again, WriteInput(XMLLoader::TemplateToXml(&scene), QStringLiteral("again.xml")), &why) ||
            again.GetSceneObjectCount() != scene.GetSceneObjectCount())
            std::abort();
    }
};

// Frame descriptions (".frm"): margins read, or the border left as it was.
struct FrameDescription {
    static constexpr std::size_t kMaxInput = 64 * 1024;
    static void Read(QByteArrayView bytes)
    {
        SComplexBoarder boarder(QStringLiteral("fuzz"), QString(), QString(), QString());
        if (!kestrune::LoadComplexBoarder(&boarder, WriteInput(bytes, QStringLiteral("fuzz.frm")))) {
            if (boarder.MarginLeft || boarder.MarginRight || boarder.MarginTop || boarder.MarginBottom) std::abort();
        }
    }
};

// Nine-piece frame files: what loads saves and loads again to the same names and spaces.
struct NinePieceFrame {
    static constexpr std::size_t kMaxInput = 64 * 1024;
    static void Read(QByteArrayView bytes)
    {
        SFrameBoarder frame(QStringLiteral("fuzz"));
        if (!kestrune::LoadFrameBoarder(&frame, WriteInput(bytes, QStringLiteral("frame.xml")))) return;
        const QString again = Scratch().filePath(QStringLiteral("again.xml"));
        if (!kestrune::SaveFrameBoarder(&frame, again)) std::abort();
        SFrameBoarder back(QStringLiteral("fuzz"));
        if (!kestrune::LoadFrameBoarder(&back, again)) std::abort();
        for (int i = 0; i < SFrameBoarder::kPieces; ++i) {
            if (back.GetImageFileName(i) != frame.GetImageFileName(i)) std::abort();
        }
        if (back.Space0 != frame.Space0 || back.Space1 != frame.Space1 || back.Space2 != frame.Space2 ||
            back.Space3 != frame.Space3)
            std::abort();
    }
};

// INI files: every reader on the file's own keys, then a write among its lines must
// read back and leave the keys it did not touch as they were.
struct IniFile {
    static constexpr std::size_t kMaxInput = 64 * 1024;
    static void Read(QByteArrayView bytes)
    {
        const QString path = WriteInput(bytes, QStringLiteral("fuzz.ini"));
        const QString section = QStringLiteral("General");
        CIni ini(path, section);
        // Keys named in the input, so the lookups meet the file's own lines.
        QStringList keys{QStringLiteral("Key")};
        for (const QByteArray& line : QByteArray(bytes.data(), bytes.size()).split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && keys.size() < 8) keys.append(QString::fromLatin1(line.left(eq)));
        }
        QStringList before;
        for (const QString& key : keys) {
            before.append(ini.GetString(key, QStringLiteral("<none>")));
            if (before.back().size() > CIni::kMaxValueLength) std::abort();
            ini.GetInt(key, 7);
            ini.GetBool(key, true);
            ini.GetFloat(key, 0.5);
        }
        const QString written = QStringLiteral("value \\ with = signs");
        if (!ini.WriteString(QStringLiteral("FuzzWritten"), written)) return;
        const CIni back(path, section);
        if (back.GetString(QStringLiteral("FuzzWritten")) != written) std::abort();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i].compare(QStringLiteral("FuzzWritten"), Qt::CaseInsensitive) == 0) continue;
            if (back.GetString(keys[i], QStringLiteral("<none>")) != before[i]) std::abort();
        }
    }
};

// Slide lists: what reads writes and reads again to the same entries.
struct SlideList {
    static constexpr std::size_t kMaxInput = 256 * 1024;
    static void Read(QByteArrayView bytes)
    {
        QStringList entries;
        if (!wendlow::ReadSlideListFile(WriteInput(bytes, QStringLiteral("fuzz.lsl")), entries)) std::abort();
        for (const QString& entry : entries) {
            if (!wendlow::CanStoreInSlideList(entry)) return;
        }
        const QString again = Scratch().filePath(QStringLiteral("again.lsl"));
        if (!wendlow::WriteSlideListFile(again, entries)) std::abort();
        QStringList back;
        if (!wendlow::ReadSlideListFile(again, back) || back != entries) std::abort();
    }
};

// Settings hives: what parses serializes to text that parses to the same text again.
struct SettingsHive {
    static constexpr std::size_t kMaxInput = 256 * 1024;
    static void Read(QByteArrayView bytes)
    {
        using kestrune::platform::Hive;
        Hive hive;
        QString why;
        if (!Hive::Parse(bytes, hive, why)) return;
        const QByteArray text = hive.Serialize();
        Hive back;
        if (!Hive::Parse(text, back, why) || back.Serialize() != text || back.Keys().size() != hive.Keys().size())
            std::abort();
    }
};

// Number text: ParseDouble and ParseInt against strtod and strtol in the C locale, on
// inputs of any length (files hold long digit runs), hexadecimal and tiny decimals.
struct NumberText {
    static constexpr std::size_t kMaxInput = 4096;
    static void Read(QByteArrayView bytes)
    {
        std::string text(bytes.data(), std::size_t(bytes.size()));
        for (char& c : text) {
            if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) c = ' ';
        }
        // strtod also reads "nan(...)" forms, which files never hold.
        if (text.find_first_of("nN") != std::string::npos) return;
        const QString qtext = QString::fromLatin1(text.data(), qsizetype(text.size()));

        bool ok = false;
        const double ours = kestrune::ParseDouble(qtext, &ok);
        char* end = nullptr;
        const double theirs = std::strtod(text.c_str(), &end);
        if (ok != (end != text.c_str())) std::abort();
        if (ok && !(ours == theirs || (std::isnan(ours) && std::isnan(theirs)))) std::abort();
        if (ok && std::signbit(ours) != std::signbit(theirs)) std::abort();

        // atoi's reading, saturated: strtoll clamped to int answers the same.
        const int parsed = kestrune::ParseInt(qtext, &ok);
        end = nullptr;
        const long long wide = std::strtoll(text.c_str(), &end, 10);
        const bool digits = end != text.c_str();
        if (ok != digits) std::abort();
        if (ok) {
            const long long clamped = wide < INT_MIN ? INT_MIN : wide > INT_MAX ? INT_MAX : wide;
            if (parsed != clamped) std::abort();
        }
    }
};

} // namespace fuzzing
