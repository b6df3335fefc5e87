#pragma once

#include <QString>
#include <QStringList>

// An INI file read and written the way the system's profile functions do it: the file
// is CP932 text with CR LF line ends; section and key names match without regard to
// the case of a to z and to blanks around them; a value loses its surrounding blanks and
// one pair of enclosing quotes. Every write goes to disk at once and keeps the rest of
// the file (other sections, comments, order) as it was.
class IniFile {
public:
    explicit IniFile(const QString &path);

    QString path() const { return path_; }

    bool valueExists(const QString &section, const QString &key) const;
    // The value, or `defaultValue` when the key is missing (an empty value is a value).
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;

    // Throws IoError when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    // A folder, always written with a trailing separator (an empty one stays empty).
    void writeFolder(const QString &section, const QString &key, const QString &folder);
    // Removes the key; a missing key or file is no error. Throws IoError when the file
    // cannot be written.
    void deleteKey(const QString &section, const QString &key);

    // True when the file exists but is no INI file the program could have written: it is
    // empty, holds a zero byte or bytes that are no Shift-JIS text, or a line that is
    // neither a section, a key with its value, a comment nor blank.
    bool isUnreadable() const;

private:
    QStringList readLines() const;
    void writeLines(const QStringList &lines) const;

    QString path_;
};
