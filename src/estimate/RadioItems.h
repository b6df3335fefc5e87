#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

// The radio buttons of a group box as one choice of item indexes, as a radio group shows
// its items: item n is the button named after the box with n appended.
inline QButtonGroup *radioItems(QGroupBox *box)
{
    auto *group = new QButtonGroup(box);
    for (int n = 0;; ++n) {
        auto *button = box->findChild<QRadioButton *>(box->objectName() + QString::number(n));
        if (!button)
            break;
        group->addButton(button, n);
    }
    return group;
}
