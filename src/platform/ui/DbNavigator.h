#pragma once

#include "platform/db/DataSource.h"
#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

// The record navigator: buttons that move through a data source's data set and edit, post,
// cancel or delete its current record. Each button is enabled only when its action can run;
// deleting asks first (ConfirmDelete). A failed action shows its error.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = Refresh + 1;

    explicit DBNavigator(QWidget *parent = nullptr);

    ::DataSource *DataSource() const { return source_; }
    void SetDataSource(::DataSource *source);
    // The buttons shown, in their fixed order (all but Refresh at first).
    QList<Button> VisibleButtons() const;
    void SetVisibleButtons(const QList<Button> &buttons);
    bool ConfirmDelete() const { return confirmDelete_; }
    void SetConfirmDelete(bool confirm) { confirmDelete_ = confirm; }
    // The button's hint shows as its tool tip while ShowHint is set.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);

    // Runs the button's action as a click does.
    void BtnClick(Button button);
    QToolButton *button(Button button) const { return buttons_[button]; }

signals:
    void clicked(DBNavigator::Button button); // after the action ran

private:
    void updateButtons();

    QPointer<::DataSource> source_;
    std::array<QToolButton *, ButtonCount> buttons_ {};
    QList<QMetaObject::Connection> connections_;
    bool confirmDelete_ = true;
    bool showHint_ = false;
};
