#pragma once

#include "document/EstimatePrompts.h"

class QWidget;

// The estimate's questions and messages in the system's boxes: the texts, beeps, kinds and
// buttons the user knows. `owner` is the window a box belongs to; none: the active one.
class EstimatePromptBoxes final : public EstimatePrompts {
public:
    explicit EstimatePromptBoxes(QWidget *owner = nullptr) : owner_(owner) { }

    bool askRestoreLeftover(const zmio::SaveLeftovers &leftovers) override;
    void warn(const QString &text, bool yesButton = false) override;
    void error(const QString &text) override;
    void failed(const std::exception_ptr &error) override;
    bool askOverwriteChanged(const QString &file, const QString &folder) override;
    bool askChangeTaxRate() override;

private:
    QWidget *owner_;
};
