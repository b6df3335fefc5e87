/*
 * Maps each code master to its dialog and to the code-guide lists that depend on it.
 * OpenCodeMaster creates the dialog, runs it modally and then refreshes those lists, so a new
 * master needs an entry in createDialog and, if the guide lists it, in guideListsOf.
 */
#include "masters/ui/MasterMenu.h"

#include "masters/ui/TisOut.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZMBco.h"
#include "masters/ui/ZMFuk1.h"
#include "masters/ui/ZMHat.h"
#include "masters/ui/ZMJMei.h"
#include "masters/ui/ZMKis2.h"
#include "masters/ui/ZMKom.h"
#include "masters/ui/ZMPrh.h"
#include "masters/ui/ZMSya.h"
#include "masters/ui/ZMTani.h"
#include "masters/ui/ZMTis.h"
#include "masters/ui/ZMTnt.h"

#include <memory>

namespace {

// The switch has no default, which lets a compiler warn about a master without a case; the null
// result remains for values outside the enumeration.
std::unique_ptr<QDialog> createDialog(CodeMaster master, QWidget *owner)
{
    switch (master) {
    case CodeMaster::Customers:
        return std::make_unique<TFrmTis>(owner);
    case CodeMaster::CustomerExport:
        return std::make_unique<TFrTisExp>(owner);
    case CodeMaster::Remarks:
    case CodeMaster::LineRemarks: {
        auto dialog = std::make_unique<TFrmBco>(owner);
        // Both remark masters share one dialog class, so the choice has to be made here, before
        // the dialog is shown.
        dialog->SelectMaster(master == CodeMaster::LineRemarks ? 1 : 0);
        return dialog;
    }
    case CodeMaster::ConstructionItems:
        return std::make_unique<TFrmKom>(owner);
    case CodeMaster::Units:
        return std::make_unique<TFrmTani>(owner);
    case CodeMaster::Staff:
        return std::make_unique<TFrmTnt>(owner);
    case CodeMaster::CompositeFormulas:
        return std::make_unique<TFrmFuk1>(owner);
    case CodeMaster::Formulas:
        return std::make_unique<TFrmKis2>(owner);
    case CodeMaster::ConditionNames:
        return std::make_unique<TFrmJMei>(owner);
    case CodeMaster::PrintHeaders:
        return std::make_unique<TFrmPrh>(owner);
    case CodeMaster::Suppliers:
        return std::make_unique<TFrmHat>(owner);
    case CodeMaster::OwnCompany:
        return std::make_unique<TFrmSya>(owner);
    }
    return nullptr;
}

// The code-guide lists that show the master's rows; none for the others.
QList<int> guideListsOf(CodeMaster master)
{
    switch (master) {
    case CodeMaster::Customers:
        return {0, 9}; // the customers and their groups
    case CodeMaster::Staff:
        return {1};
    case CodeMaster::Remarks:
        return {2};
    case CodeMaster::ConstructionItems:
        return {3};
    case CodeMaster::Units:
        return {4};
    case CodeMaster::OwnCompany:
        return {6};
    case CodeMaster::Suppliers:
        return {7};
    case CodeMaster::LineRemarks:
        return {8};
    // Covers the export, both formula masters, the condition names and the print headers. A newly
    // added master also lands here silently and gets no refresh.
    default:
        return {};
    }
}

} // namespace

void OpenCodeMaster(CodeMaster master, QWidget *owner)
{
    // The dialog lives only within this if, so it is destroyed before the lists are refreshed. The
    // result of exec() is not looked at: the refresh follows a cancelled dialog too. For the
    // customers it runs twice, for list 0 and then for list 9.
    if (auto dialog = createDialog(master, owner))
        dialog->exec();
    for (int kind : guideListsOf(master))
        RefreshCodeGuide(kind);
}
