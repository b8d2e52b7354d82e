// A small INI file reader and writer bound to one file and one section: "[Section]"
// lines, then "key=value" lines. Keys and section names are compared without regard
// to case; a value is the whole rest of its line after the first "=", backslashes
// and all. Lines it does not change (other sections, unknown keys, comments) are
// written back byte for byte, and the file is replaced atomically.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class KESTRUNE_EXPORT CIni {
public:
    // Values come back cut to this many characters, as a 256-character buffer gives them.
    static constexpr int kMaxValueLength = 255;
    // A larger file is not read, and not overwritten either.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // Reads the file now (a missing or unreadable file reads as empty).
    CIni(const QString& path, const QString& section);

    QString GetString(const QString& key, const QString& defaultValue = {}) const;
    // The default is formatted ("%d", "%g"), taken when the key is absent, and the text is
    // converted: a leading decimal integer (0 when none), non-zero for true, a C-locale real.
    int GetInt(const QString& key, int defaultValue) const;
    bool GetBool(const QString& key, bool defaultValue) const;
    double GetFloat(const QString& key, double defaultValue) const;

    // Each writes the key in the section, creating file, section or key as needed; false
    // when the file can't be written, or for a key or value that a line can't hold
    // (an empty key, "=" in the key, a line break in either).
    bool WriteString(const QString& key, const QString& value);
    bool WriteInt(const QString& key, int value);
    bool WriteBool(const QString& key, bool value);
    bool WriteFloat(const QString& key, double value);

    // With auto-flush off, writes collect in memory until Flush; on (the default) each
    // write replaces the file at once.
    void SetAutoFlush(bool on) { m_bAutoFlush = on; }
    bool Flush();

    const QString& GetPath() const { return m_strPath; }

private:
    struct Found {
        qsizetype line = -1;  // the key's line, or -1
        qsizetype sectionHeader = -1;
        qsizetype insertAt = -1;  // where a new key of the section goes
    };
    Found Find(const QString& key) const;
    bool Write(const QString& key, const QString& value);

    QString m_strPath;
    QString m_strSection;
    QList<QByteArray> m_lines;  // each with its own line ending, as read
    QByteArray m_eol;
    bool m_bReadable = true;     // false when the file exists but could not be read
    bool m_bDirty = false;
    bool m_bAutoFlush = true;
};
