#pragma once

#include "exchange/EstimateText.h"
#include "exchange/ExportChoices.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFrmExp;
}
namespace ui {
class FileDialog;
}
class QButtonGroup;
class QTableWidget;

// What the estimate window hands the export dialog.
struct ExportTarget {
    QString key; // the cover's fMisNo
    QList<ExportItem> offeredLines; // the line table's fields with their labels, in order
    QList<ExportItem> defaultLines; // the line grid's columns
    ExportWindowTexts windowTexts;
    std::function<QString()> subject; // the cover's fMisNo2, the subject of a mail
    std::function<QString()> estimateFile; // the estimate file, its whole path
    std::function<void()> refreshLevels; // shows the level flags an export changed
};

// The estimate export "見積書ﾃｷｽﾄ出力設定": the cover and line items to write, in order, and
// the kind (TAB text, CSV, web page, workbook); "出力" asks for the file and writes it. In
// mail mode it is the mail settings dialog of the send command.
class TFrmExp : public QDialog {
    Q_OBJECT
public:
    TFrmExp(const ExportTarget &target, ui::FileDialog &saveDialog, QWidget *parent = nullptr);
    ~TFrmExp() override;

    int MailMode = 0;
    // In mail mode: the send command chose the estimate file as an attachment.
    bool MailAttachment = false;
    QString ChoicesFile;

    virtual void FormCreate();
    void BtnAddClick();
    void BtnDelClick();
    void RenumberRows();
    virtual void LoadOrSaveChoices(bool read);
    bool RunExport();
    virtual void BtnOkClick();
    virtual void BtnMailClick();
    // The look of the mail settings dialog: its caption, the mail button in place of 出力,
    // the text kinds alone.
    void ShowAsMailSettings();

    ExportChoices Choices() const;
    void SetChoices(const ExportChoices &choices);
    EstimateExportRequest Request() const;
    int Kind() const;

    // The kinds that may be chosen: the web page and the workbook not in mail mode.
    virtual bool KindOffered(int kind) const;

protected:
    // For the dialogs built on this one: the form and its handlers without the estimate
    // export's lists; the derived dialog fills them in its own FormCreate.
    TFrmExp(const ExportTarget &target, ui::FileDialog &saveDialog, QWidget *parent, bool create);
    // The offered lists, the defaults of the chosen ones, the cover page shown.
    void SetUpLists(const QList<ExportItem> &lines, const QList<ExportItem> &cover,
                    const ExportChoices &defaults);
    // The save dialog for the chosen kind: the name with the kind's extension when typed
    // without one; empty when cancelled. `workbook`: the filter offers the workbook kind.
    QString AskFileName(bool workbook);
    // The mail of an export: the form chosen in "ﾒｰﾙ送信", then the file `write` wrote
    // attached (nothing when it returns no name: cancelled) or the export's text in the body;
    // the choices are saved and the dialog closes.
    void SendExport(const std::function<QString()> &write, const std::function<QByteArray()> &text);
    // The lines of an export's text (CP932, CR LF) for a mail's body.
    static QStringList BodyLines(const QByteArray &bytes);

    void showLists();
    void showList(QTableWidget *grid, const ExportChoiceList &list);
    bool linesPage() const;
    void rowMoved(QTableWidget *grid, int from, int to);

    std::unique_ptr<Ui::TFrmExp> ui;
    QButtonGroup *kinds_ = nullptr;
    ExportTarget target_;
    ui::FileDialog &saveDialog_;
    ExportChoices choices_;

private:
    void sendMail(bool attachment, const std::function<QString()> &write,
                  const std::function<QByteArray()> &text);
};

// The choice of a mail's form "ﾒｰﾙ送信": the export in the body or a file attached.
class TFrSelMail : public QDialog {
    Q_OBJECT
public:
    explicit TFrSelMail(QWidget *parent = nullptr);
    ~TFrSelMail() override;

    int MailMode = 0; // 1: the send command's, whose attachment is the estimate file
    bool Attachment() const;
    void SetAttachment(bool attachment);
    // For the send command's attachment: the save of the estimate before it is sent (false
    // when cancelled or failed) and the send itself, run from the prompt "ﾒｰﾙ送信確認".
    std::function<bool()> save;
    std::function<void()> send;

    void Button1Click();

private:
    QButtonGroup *kinds_ = nullptr;
};

// "ﾒｰﾙ送信確認": the estimate is saved before it is sent as an attachment.
class TFrDummy : public QDialog {
    Q_OBJECT
public:
    explicit TFrDummy(QWidget *parent = nullptr);
    ~TFrDummy() override;

    // Saves the estimate when it has changes: false when the save was cancelled or failed.
    std::function<bool()> save;
    std::function<void()> send;

    void Button1Click();
};
