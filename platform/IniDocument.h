// The text of an ini file as a list of sections, for IniFile; its lines are
// read by the one reading of ini lines (IniLines). Sections and keys match
// without regard to case; the first of several equal sections or keys is the
// one read and written.
#pragma once

#include "platform/Text.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace platform {

class IniDocument {
public:
    enum class Layout {
        // Keeps every line: comments, blank lines and the lines ahead of the
        // first section survive a rewrite; untouched lines keep their spelling.
        KeepLines,
        // Keeps only sections and their keys; a rewrite writes them plainly.
        KeysOnly,
    };

    static IniDocument Parse(const QString& text, Layout layout);
    // Reads a file. A missing file gives an empty document (UTF-8, LF);
    // false only when the file exists and cannot be read.
    static bool Load(const QString& path, Layout layout, IniDocument& document);

    // Held around every read-modify-write of a file, so two objects of this
    // process on one file (the dialog and a worker) never lose each
    // other's change.
    static std::mutex& UpdateMutex();

    QString ToText() const;
    QByteArray ToBytes() const { return Text::EncodeFileText(ToText(), encoding); }

    // A section name may not hold ']' or a line break; a key neither '=' nor
    // a line break; a value no line break: any of them would let a value
    // rewrite other keys of the file.
    static bool ValidSection(const QString& section);
    static bool ValidKey(const QString& key);
    static bool ValidValue(const QString& value);

    bool HasSection(const QString& section) const;
    // Null when the key is missing.
    const QString* Find(const QString& section, const QString& key) const;
    QStringList Keys(const QString& section) const;

    // The callers check names and value with the Valid* functions first.
    void Set(const QString& section, const QString& key, const QString& value);
    void AddSection(const QString& section);
    // True when something was removed.
    bool Remove(const QString& section, const QString& key);
    bool RemoveSection(const QString& section);

    Text::FileEncoding encoding = Text::FileEncoding::Utf8;
    QString lineEnd = QStringLiteral("\n");

private:
    struct Line {
        QString key;   // empty for a line that holds no key
        QString value;
        QString text;  // the line as read; empty once the key has been set
    };
    struct Section {
        QString name;
        QString header; // the header line as read
        bool preamble = false;
        QList<Line> lines;
    };

    Section* section(const QString& name);
    const Section* section(const QString& name) const;

    Layout layout_ = Layout::KeepLines;
    QList<Section> sections_;
};

} // namespace platform
