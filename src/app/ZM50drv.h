#pragma once

#include <QColor>
#include <QDialog>

#include <array>
#include <utility>
#include <vector>

namespace Ui {
class TFrmDrv;
}
class DBEdit;
class QComboBox;
class QLineEdit;

// The settings dialog "初期設定": the fields of the settings record (bound to the data
// module's DsrDrv), the folders of section Path of the INI file and the program's registry
// values. OK checks the master folder and the expense ranges, stores everything, refreshes
// the settings globals and brings the open estimate windows and the guides up to date.
class TFrmDrv : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDrv(QWidget *parent = nullptr);
    ~TFrmDrv() override;

    // Closes with Cancel, dropping the record's unposted changes.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private slots:
    void Button2Click();
    void Button3Click();
    void SpBtn1Click();
    void Button7Click();
    void RbMei1Click();
    void Button8Click();
    void DbSyaCDExit();
    void List1Click();
    void cBoldClick();

private:
    struct KindLook {
        QColor text;
        QColor background;
        bool bold = false;
    };

    void FormCreate();
    void bindRecord();
    void showNullDefaults();
    void loadRegistry();
    void loadFonts();
    bool checkMasterFolder(QString &folder);
    bool checkExpenseRanges();
    bool checkRecordRules();
    bool checkFileRules();
    std::vector<std::pair<const char *, QLineEdit *>> fileBoxes() const;
    void saveRecord();
    void applyToEstimateWindows();
    void applyToGuides();
    bool saveRegistry(); // false when a value could not be written
    void repointMasters(const QString &folder);
    void saveFolders(const QString &masterFolder);
    // The colour dialog on a shape or sample text; the choice goes there.
    void pickColour(QWidget *sample);
    void paintKinds();
    QString companyName(const QString &code) const;

    Ui::TFrmDrv *ui;
    std::array<KindLook, 9> kinds_;
    QString datDirAtOpening_;
    QString folderAtOpening_;
};
