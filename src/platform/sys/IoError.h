#pragma once

#include <QString>

#include <stdexcept>

// A file that could not be read or written. The message names the file and is the text
// the application's error box shows.
class IoError : public std::runtime_error {
public:
    IoError(const QString &fileName, const QString &message, int systemError = 0)
        : std::runtime_error(message.toStdString()), fileName_(fileName), message_(message),
          systemError_(systemError)
    { }
    QString fileName() const { return fileName_; }
    QString message() const { return message_; }
    // The system's error number where one caused it, else 0.
    int systemError() const { return systemError_; }

private:
    QString fileName_;
    QString message_;
    int systemError_ = 0;
};
