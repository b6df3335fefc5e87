#pragma once

#include <QString>

// The program's one-instance rule: one running instance per user. The lock is a file
// in the user's program folder held with flock, so it disappears with the process that
// holds it, however that process ends; other users have folders of their own and run.
class SingleInstance {
public:
    // `name` is the lock's name ("zmro7.0"); `dir` the folder of its lock file.
    explicit SingleInstance(const QString &name, const QString &dir);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another process of this user holds the lock: this start must end at
    // once, without a message. True otherwise, also when no lock file can be made at all
    // (the rule then cannot be kept, and refusing to start would be worse).
    bool tryLock();

    QString lockFilePath() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};
