#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TFrSearchTis;
}

// The customer search of the code guide: parts of the two name lines and the beginning of
// the first phone number. 検索(&K) closes with OK when at least one field is filled, else as
// cancelled.
class TFrSearchTis : public QDialog {
    Q_OBJECT
public:
    explicit TFrSearchTis(QWidget *parent = nullptr);
    ~TFrSearchTis() override;

    QLineEdit *EdTei1() const;
    QLineEdit *EdTei2() const;
    QLineEdit *EdTel1() const;

private:
    void Button1Click();

    std::unique_ptr<Ui::TFrSearchTis> ui;
};
