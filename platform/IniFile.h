// Ini files: "[section]" lines then "key=value" lines. Sections and keys are
// matched without regard to case. Encoding: a byte-order mark decides; without
// one, valid UTF-8 is read as UTF-8 and anything else as code page 932. The
// file is written back in the encoding it was read in (new files: UTF-8).
#pragma once

#include "platform/Text.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

class IniFile {
public:
    enum class Mode {
        Immediate, // every read looks at the file, every write goes to disk at once
        InMemory,  // read completely when opened; UpdateFile rewrites the whole file
        // Read completely when opened and every read served from that copy;
        // every write still goes to disk at once (merged into the file as it
        // is then) and into the copy. For an owner that reads its settings
        // many times and does not need another process's changes meanwhile.
        ReadOnce,
    };

    // plainEncoding: how a file without a byte-order mark is written when it
    // is new or holds nothing but ASCII, where the bytes cannot tell. A file
    // some editor saved with a mark, or as UTF-8 with other characters, keeps
    // that form whatever this says. A new file in code page 932 gets CR LF.
    explicit IniFile(const QString& path, Mode mode = Mode::Immediate,
        Text::FileEncoding plainEncoding = Text::FileEncoding::Utf8);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& FileName() const;
    // The encoding a write puts the file in: the one it was read in, else
    // the chosen one (see plainEncoding).
    Text::FileEncoding Encoding() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The value as a decimal integer (optional sign, surrounding blanks
    // ignored; "0x"/"$" hexadecimal accepted); a missing key or a text that is
    // no 32-bit integer gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // A value's text as ReadInteger takes it; false when it is no integer.
    static bool ParseInteger(const QString& text, int& value);
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Immediate and ReadOnce modes: written to disk before returning; returns
    // false when the file could not be written. InMemory mode: kept until UpdateFile.
    // Either mode refuses (false, nothing changed) a section name holding ']',
    // a key holding '=', or any name or value holding a line break: such a
    // text would add keys of its own to the file. Files are replaced whole
    // (temporary file + rename), never left half written.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const; // keys in file order
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);

    // InMemory mode: writes the whole file; false, leaving it alone, when it
    // could not be written or could not be read when opened. Immediate and
    // ReadOnce modes: no-op, true.
    bool UpdateFile();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform
