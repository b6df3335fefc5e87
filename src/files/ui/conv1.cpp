/*
 * Turns one estimate into another file format by way of a table of kinds, a save dialog and a
 * writer looked up by extension. The radio buttons carry the table's indexes as their ids, so the
 * table and the buttons must keep the same order. The chosen kind only presets the save dialog;
 * the name that comes back selects the writer. The dialog accepts only when the writer returned
 * and the user declined nothing, and otherwise stays open for another try.
 */
#include "files/ui/conv1.h"

#include "files/Zmio7.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_conv1.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace {

// The extension keeps its dot and is read as Latin-1; the filter holds Japanese text and is read
// as UTF-8.
struct Kind {
    const char *extension;
    const char *filter;
};

// By the item index of RgFile1.
constexpr Kind Kinds[] = {
    {".zk6", "ザムリオV6 (*.zk6)|*.zk6"}, {".zk5", "ザムリオV5 (*.zk5)|*.zk5"},
    {".zk4", "ザムリオV4 (*.zk4)|*.zk4"}, {".zk3", "ザムリオV3 (*.zk3)|*.zk3"},
    {".zq2", "ケルダンV2 (*.zq2)|*.zq2"}, {".zq1", "ケルダン (*.zq1)|*.zq1"},
    {".zw1", "ミロフェ (*.zw1)|*.zw1"},
};

// The name with its extension (from the last dot after the last folder separator)
// replaced, or added when it has none.
QString withExtension(const QString &name, const QString &extension)
{
    // A dot inside a folder name does not count: "a.b/c" has its dot at 1 and its slash at 3, so
    // ".zk6" is added to the whole name. With neither present both are -1, and the extension is
    // added as well.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > slash ? name.left(dot) : name) + extension;
}

} // namespace

TFrmCvt1::TFrmCvt1(TFrmDbm &dbm, const QString &key, const zmio::EstimateWindowContext &window,
                   QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCvt1>()), dbm_(dbm), key_(key), window_(window)
{
    ui->setupUi(this);
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    items_ = new QButtonGroup(this);
    // The form must hold RgFile1Item0 to RgFile1Item6; another row in Kinds needs its own button
    // there.
    for (int n = 0; n < int(std::size(Kinds)); ++n)
        items_->addButton(findChild<QRadioButton *>(QStringLiteral("RgFile1Item%1").arg(n)), n);
    SaveDialog1.overwritePrompt = true;
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmCvt1::~TFrmCvt1()
{
    ui::detachChildren(this);
}

int TFrmCvt1::ItemIndex() const
{
    return items_->checkedId();
}

void TFrmCvt1::SetItemIndex(int index)
{
    if (QAbstractButton *item = items_->button(index))
        item->setChecked(true);
}

void TFrmCvt1::DisableOldFormats()
{
    for (int n = 1; n < int(std::size(Kinds)); ++n)
        items_->button(n)->setEnabled(false);
}

void TFrmCvt1::Button1Click()
{
    // With no button checked the index is -1, which is taken as the first kind.
    const Kind &kind = Kinds[std::max(0, ItemIndex())];
    const QString extension = QString::fromLatin1(kind.extension);
    SaveDialog1.filter = QString::fromUtf8(kind.filter);
    SaveDialog1.fileName = withExtension(SaveDialog1.fileName, extension);
    // The save dialog takes the default extension without its dot: ".zk6" becomes "zk6".
    SaveDialog1.defaultExt = extension.mid(1);
    if (!SaveDialog1.execute(this))
        return;
    const QString path = SaveDialog1.fileName;
    // The extension is compared without regard to case: "X.ZK6" is a version-6 file.
    const zmio::EstimateFileWriter writer = zmio::ConversionWriterFor(path);
    if (!writer) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("ﾌｧｲﾙ名の拡張子が変換できる見積書の種類のものではありません。\r\n")
                      + QStringLiteral("(.zk6 .zk5 .zk4 .zk3 .zq2 .zq1 .zw1)"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    // What an earlier version of the system's own files would lose is shown first; the
    // sibling products' files keep what their formats hold.
    bool refused = false;
    // Stays empty for the other formats, whose writers then get no question to ask.
    zmio::LossConfirm confirm;
    if (zmio::EarlierFormatWriterFor(path)) {
        confirm = [&](const QStringList &losses) {
            refused = ui::alert(ui::Beep::Information,
                                QStringLiteral("変換したﾌｧｲﾙには次の内容が保存されません。\r\n\r\n")
                                    + losses.join(QStringLiteral("\r\n"))
                                    + QStringLiteral("\r\n\r\n変換しますか？"),
                                ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
                != ui::Answer::Yes;
            return !refused;
        };
    }
    // Set only after the writer returns, so an exception from it leaves the dialog open, as does a
    // declined loss question.
    bool written = false;
    ui::guarded([&] {
        writer(dbm_, path, key_, window_, confirm);
        written = !refused;
    });
    if (written)
        accept();
}
