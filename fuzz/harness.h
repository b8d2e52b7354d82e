// The one entry point every fuzz target shares. A target is a reader type given as the
// template argument: its kMaxInput bounds the input before anything else runs, and its
// Read takes the bytes. Readers that take a path get the bytes in a file of their own.
#pragma once

#include "kestrune/base/messagebox.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzing {

inline QByteArrayView View(const std::uint8_t* data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The process's private folder: HOME and the XDG folders point into it, so nothing a
// reader does on the side (preferences, settings) reaches the real user's files.
inline const QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) std::abort();
    return dir;
}

// Writes the bytes to name in the private folder (the same file every run) and gives its path.
inline QString WriteInput(QByteArrayView bytes, const QString& name)
{
    const QString path = Scratch().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
    return path;
}

// Once per process: an offscreen application (text needs fonts, fonts need the
// application object), private folders, and message boxes that nobody waits for.
inline void Initialize(int* argc, char*** argv)
{
    const QByteArray root = Scratch().path().toLocal8Bit();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, root);
    qputenv("XDG_CONFIG_DIRS", root + "/etc");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    kestrune::SetMessageBoxHandler([](const kestrune::MessageBoxRequest&) { return kestrune::MsgResult::Cancel; });
}

template <typename Reader>
int Run(const std::uint8_t* data, std::size_t size)
{
    if (size > Reader::kMaxInput) return 0;
    Reader::Read(View(data, size));
    return 0;
}

} // namespace fuzzing

// The target's libFuzzer entry points, for the reader type named.
#define WENDLOW_FUZZ_TARGET(Reader)                                                                                   \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                                       \
    {                                                                                                                  \
        fuzzing::Initialize(argc, argv);                                                                               \
        return 0;                                                                                                      \
    }                                                                                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                                  \
    {                                                                                                                  \
        return fuzzing::Run<Reader>(data, size);                                                                       \
    }
