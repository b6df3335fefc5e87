#pragma once

#include "exchange/LineImport.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFrInpMei;
}

// 見積明細テキスト入力: the lines of a CSV file appended to the level the estimate window
// shows, each line field taken from the item position the grid gives it.
class TFrInpMei : public QDialog {
    Q_OBJECT
public:
    // The estimate (key) and the level the lines go to.
    TFrInpMei(const QString &key, int level, QWidget *parent = nullptr);
    ~TFrInpMei() override;

    // The window's way to run a change of its lines: it takes its undo snapshot through the
    // callback the work is given, and shows the level again afterwards. Without one the work
    // runs directly.
    using LineWork = std::function<void(const std::function<void()> &beforeChange)>;
    std::function<void(const LineWork &)> RunLines;

    // ﾌｧｲﾙを開く: the open dialog, then the preview; false when cancelled.
    bool BtFile1Click();
    void ChooseFile(const QString &fileName);
    void Button1Click();
    void LoadSettings();
    void SaveSettings();
    void ImportLines();

    const lineimport::Result &LastResult() const { return result_; }

private:
    QString settingsFile() const;

    std::unique_ptr<Ui::TFrInpMei> ui;
    QString key_;
    int level_;
    QString fileName_;
    lineimport::Options options_;
    lineimport::Result result_;
};
