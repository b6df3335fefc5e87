// The two input guides as the main window makes, places and shows them.
#include "app/ZMmain.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/links/GuideLink.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/SettingsStore.h"

#include "ui_ZMmain.h"

#include <QMdiArea>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace {

// The registry values of one guide.
struct GuideValues {
    const char *rect, *textColour, *background, *selectedText, *font, *size;
};
constexpr GuideValues CodeValues {"Gide1Rect",   "CodeFColor", "CodeBColor",
                                  "CodeFSColor", "CodeFont",   "CodeFSize"};
constexpr GuideValues MaterialValues {"Gide2Rect",  "ZaiFColor", "ZaiBColor",
                                      "ZaiFSColor", "ZaiFont",   "ZaiFSize"};

QString name(const char *value)
{
    return QString::fromLatin1(value);
}

QColor storedColour(const SettingsStore &registry, const char *value)
{
    const std::optional<quint32> ref = registry.readColor(name(value));
    return ref ? ColorFromRef(*ref) : QColor();
}

// The stored rectangle; otherwise the guide's bottom edge on the top of the main window's
// status bar, its frame counted, the code guide at the left and the material guide at the
// right edge of the estimate area: the prompts of the status bar stay in view, and estimate
// windows open above the guides. Then the stored colours and font.
void placeAndDress(guide::GuideWindow &guide, const GuideValues &values, const QWidget &area,
                   const QWidget &statusBar, bool atRight)
{
    const SettingsStore registry(SettingsStore::ReadOnly);
    QWidget *window = guide.Window();
    if (const std::optional<QRect> rect = registry.readRect(name(values.rect))) {
        window->setGeometry(*rect);
    } else {
        const QRect frame = window->frameGeometry();
        // Before it is first shown a window has no frame yet: its title bar is still to come.
        const int frameHeight = frame == window->geometry()
            ? frame.height() + window->style()->pixelMetric(QStyle::PM_TitleBarHeight)
            : frame.height();
        const int top = statusBar.mapToGlobal(QPoint(0, 0)).y() - frameHeight;
        const QPoint areaLeft = area.mapToGlobal(QPoint(0, 0));
        const int left = atRight
            ? std::max(areaLeft.x(), areaLeft.x() + area.width() - frame.width())
            : areaLeft.x();
        window->move(left, top);
    }
    QFont font = window->font();
    const QString family = registry.readString(name(values.font), font.family());
    if (!family.isEmpty())
        font.setFamily(family);
    const QString size = registry.readString(name(values.size), QString::number(font.pointSize()));
    if (!size.isEmpty() && size.toInt() > 0)
        font.setPointSize(size.toInt());
    guide.ApplyLook(font, storedColour(registry, values.textColour),
                    storedColour(registry, values.background),
                    storedColour(registry, values.selectedText));
}

// The name of the item master in use; nothing when the list does not hold it.
std::optional<QString> itemMasterName()
{
    if (!FrmDbm || !FrmDbm->TblDrv.Active())
        return {};
    const Field &code = FrmDbm->TblDrv.FieldByName(QStringLiteral("fHikCD"));
    const QString work = AliasDir(ZMROINI7.toString());
    if (work.isEmpty() || !Database::TableExists(work, QStringLiteral("Z9hink.DB")))
        return {};
    Table list(work, QStringLiteral("Z9hink.DB"));
    list.Open();
    std::optional<QString> found;
    if (list.FindKey({code.IsNull() ? 0 : code.AsInteger()}))
        found = list.FieldByName(QStringLiteral("fMei")).AsString();
    list.Close();
    return found;
}

} // namespace

bool TFrmMain::ShowCodeGuide()
{
    if (guide::codeGuide() || !guide::CodeGuideMaker)
        return false;
    guide::CodeGuideLink *code = guide::CodeGuideMaker(this);
    if (!code)
        return false;
    guide::setCodeGuide(code);
    code->SetListKind(0);
    code->ShowCodeList();
    placeAndDress(*code, CodeValues, *ui->MdiClient, *ui->StBar1, false);
    return true;
}

bool TFrmMain::ShowMaterialGuide()
{
    if (guide::materialGuide() || !guide::MaterialGuideMaker)
        return false;
    guide::MaterialGuideLink *material = guide::MaterialGuideMaker(this);
    if (!material)
        return false;
    guide::setMaterialGuide(material);
    placeAndDress(*material, MaterialValues, *ui->MdiClient, *ui->StBar1, true);
    const int columns
        = SettingsStore(SettingsStore::ReadOnly).readInteger(QStringLiteral("Gide2Col"), 0);
    if (columns > 0)
        material->SetColumnCount(columns);
    if (const std::optional<QString> master = itemMasterName())
        material->Window()->setWindowTitle(QStringLiteral("材料 ｶﾞｲﾄﾞ [") + *master
                                           + QStringLiteral("]"));
    return true;
}

// A guide shows beside the estimate window and leaves it the focus.
void TFrmMain::showGuide(guide::GuideWindow *guide)
{
    if (guide)
        guide->ShowWithoutActivating();
}

// ｺｰﾄﾞｶﾞｲﾄﾞ 表示 and 材料ｶﾞｲﾄﾞ 表示: the item's check (as the 表示 menu last set it) was
// flipped by the click; checked before it means the guide is to go.
void TFrmMain::MIGideClick(bool code)
{
    QAction *item = code ? ui->MIGide1 : ui->MIGide2;
    guide::GuideWindow *shown
        = code ? static_cast<guide::GuideWindow *>(guide::codeGuide()) : guide::materialGuide();
    if (!item->isChecked()) {
        if (shown)
            shown->HideGuide();
        return;
    }
    if (code)
        ShowCodeGuide();
    else
        ShowMaterialGuide();
    showGuide(code ? static_cast<guide::GuideWindow *>(guide::codeGuide())
                   : guide::materialGuide());
}

void TFrmMain::ShowNewGuides()
{
    const bool automatic = ui->MnAutoG->isChecked();
    if (ShowCodeGuide() && !automatic)
        showGuide(guide::codeGuide());
    if (ShowMaterialGuide() && !automatic)
        showGuide(guide::materialGuide());
}
