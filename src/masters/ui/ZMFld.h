#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

namespace Ui {
class TFrmFld;
class TFrmFld2;
} // namespace Ui
class QComboBox;
class QLabel;
class QListWidget;

// A folder list in the manner of a directory list box: the folder's ancestors from the top
// down, the folder itself, then its subfolders, indented; a double click opens an entry. The
// drive box beside it lists the mounted volumes and moves the list to the one chosen; the
// label shows the folder.
class FolderList : public QObject {
    Q_OBJECT
public:
    FolderList(QListWidget *list, QComboBox *drives, QLabel *label, QObject *parent = nullptr);

    // The folder shown, without a trailing separator (but the top folder's).
    QString Directory() const { return directory_; }
    void SetDirectory(const QString &folder);

private:
    void fillDrives();
    QListWidget *list_;
    QComboBox *drives_;
    QLabel *label_;
    QString directory_;
};

// "ﾌｫﾙﾀﾞ選択": a folder chosen (or made) for a new item master or a master list row.
class TFrmFld : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFld(const QString &startFolder, QWidget *parent = nullptr);
    ~TFrmFld() override;

    Ui::TFrmFld *ui;
    FolderList *Folders;
    // The folder chosen, with a trailing separator.
    QString Folder() const;

    void Button3Click();
};

// "品名ﾏｽﾀ ｺﾋﾟｰ": the item master of one folder copied into another. OK checks both folders
// and copies; a refusal leaves the dialog open.
class TFrmFld2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFld2(const QString &startFolder, QWidget *parent = nullptr);
    ~TFrmFld2() override;

    Ui::TFrmFld2 *ui;
    FolderList *Source;
    FolderList *Target;

    void Button1Click();
    void Button3Click();
};

// The question "ﾌｫﾙﾀﾞの作成" asks: a folder made inside or as the answer; the folder made, or
// empty after a cancel or a refusal (shown to the user).
QString AskNewFolder(const QString &current, QWidget *parent);
