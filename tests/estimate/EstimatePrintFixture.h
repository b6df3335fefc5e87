/*
 * Drives the print dialog of an estimate window without a user or a printer. SetUp points the
 * shared printer, the report folder and the preview hook at test values, and TearDown undoes the
 * hook and the output file. A print run goes through printedBy, which queues the answers to the
 * dialog, starts the command and turns the canvas's log into texts per page. The other helpers
 * build estimates whose totals are ready to print and read the dialog or a finished PDF.
 */
#pragma once

#include "EstimateFixture.h"

#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/IoError.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMPg1.h"
#include "printing/ZMQr0.h"

#include "support/ModalDialogs.h"

#include "ui_ZM50Mis.h"
#include "ui_ZMPg1.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

// The print runs of an estimate window: its print dialog answered, the pages drawn read back.
template<class Host>
class EstimatePrintFixture : public EstimateFixtureOn<Host> {
protected:
    using Base = EstimateFixtureOn<Host>;
    using Base::addLine;
    using Base::addRow;
    using Base::folders;
    using Base::main;
    using Base::shownNewEstimate;

    void SetUp() override
    {
        Base::SetUp();
        WriteMissingDefaultLayouts(folders.reports);
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), folders.reports);
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
        // The hook captures this fixture, so the one it replaces is kept and must be put back
        // before the fixture goes away.
        previous = TFrmQr0::setPreviewShower([this](const QStringList &offsets, const TFrmQr0 &) {
            previewPages = int(offsets.size());
            return false;
        });
    }
    void TearDown() override
    {
        TFrmQr0::setPreviewShower(previous);
        // The printer outlives the test; a file name left here would direct the next test's print
        // to it.
        print::currentPrinter().outputFile.clear();
        Base::TearDown();
    }

    // An estimate of one line, 2 m3 of 生コンクリート at 15,000, totalled.
    TFrmMis *estimateOfOneLine()
    {
        TFrmMis *window = shownNewEstimate();
        addLine(window, 0, 1,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", 0},
                 {"fMei", QStringLiteral("生コンクリート")},
                 {"fMSu", QStringLiteral("2")},
                 {"fGSu", QStringLiteral("2")},
                 {"fTani", QStringLiteral("m3")},
                 {"fMTan", QStringLiteral("15000")},
                 {"fKin", QStringLiteral("30000")}});
        // Without this the cover's totals disagree with the line and the print command refuses to
        // open its dialog.
        window->Recalculate();
        return window;
    }

    // Runs the command, does `inDialog` in the print dialog it opens and closes the dialog;
    // what a print (BtnPrt) drew, page by page, as the texts of the page.
    QList<QStringList> printed(QAction *command, const std::function<void(TFrmPg1 &)> &inDialog)
    {
        return printedBy([command] { command->trigger(); }, inDialog);
    }
    // `start` must not return before the dialog has closed: the queued lambda and the print
    // surface use locals of this call by reference.
    QList<QStringList> printedBy(const std::function<void()> &start,
                                 const std::function<void(TFrmPg1 &)> &inDialog)
    {
        print::RecordingCanvas canvas;
        const auto surface = TFrmQr0::setPrintSurface([&] { return &canvas; });
        bool shown = false;
        // Queued before `start`, because the modal dialog blocks there and only its event loop can
        // run this.
        QTimer::singleShot(0, [&] {
            shown = FrmPg1 != nullptr;
            if (!FrmPg1)
                return;
            inDialog(*FrmPg1);
            FrmPg1->ui->BtnCancel->click();
        });
        start();
        // Put back before the canvas is destroyed.
        TFrmQr0::setPrintSurface(surface);
        EXPECT_TRUE(shown);
        // The greedy group runs to the last quote followed by " [", so a text that itself holds
        // quotes is captured whole.
        static const QRegularExpression text(QStringLiteral("^text [-0-9]+,[-0-9]+ \"(.*)\" \\["));
        QList<QStringList> pages;
        for (const QString &line : std::as_const(canvas.log)) {
            // A fill from the origin begins a page. Texts logged before the first one are dropped,
            // and a log without one gives no pages.
            if (line.startsWith(QLatin1String("fill 0,0,")))
                pages.append(QStringList());
            const QRegularExpressionMatch m = text.match(line);
            if (m.hasMatch() && !pages.isEmpty())
                pages.last().append(m.captured(1));
        }
        return pages;
    }

    // 帳票 > 原価明細表, as the menu offers it to the current estimate.
    QAction *costDetailCommand()
    {
        // The menu is never opened, so its signal is sent by hand to let its handlers run before
        // the command's state is checked.
        emit main->template findChild<QMenu *>(QStringLiteral("KR1"))->aboutToShow();
        QAction *command = main->template findChild<QAction *>(QStringLiteral("MnLstGen"));
        EXPECT_TRUE(command->isEnabled());
        return command;
    }

    // The estimate of one line and 3 t of 鉄筋 from the supplier 7 (山田資材), both of kind
    // 100, on its summary page (F12, conditions as they stand).
    TFrmMis *summaryOfTwoLines()
    {
        TFrmMis *window = estimateOfOneLine();
        addRow(folders.masters, QStringLiteral("Z6HAT.db"),
               {{"fCD", 7}, {"fMei", QStringLiteral("山田資材")}});
        // 3 at 1,000 is 3,000 and 3 at a cost of 800 is 2,400; with the first line's 30,000 the
        // summary totals 33,000.
        addLine(window, 0, 2,
                {{"fHinCD", QStringLiteral("1002")},
                 {"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fMei", QStringLiteral("鉄筋")},
                 {"fMSu", QStringLiteral("3")},
                 {"fGSu", QStringLiteral("3")},
                 {"fTani", QStringLiteral("t")},
                 {"fMTan", QStringLiteral("1000")},
                 {"fMGen", QStringLiteral("800")},
                 {"fKin", QStringLiteral("3000")},
                 {"fGen", 2400.0},
                 {"fHatCD", 7}});
        // The first line was added without a kind; this gives it the second line's.
        setLineKind(window, 1, 100);
        window->Recalculate();
        // Registered before the trigger, which would otherwise wait on the conditions dialog.
        testsupport::whenShown<QDialog>([](QDialog *conditions) { conditions->accept(); });
        window->Item("K5")->trigger();
        return window;
    }

    // The kind of the window's line (and the item kind it names).
    void setLineKind(TFrmMis *window, int row, int kind) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        // A missing row fails the test but leaves only this function; the caller goes on.
        ASSERT_TRUE(lines.FindKey({window->Key(), 0, row}));
        lines.Edit();
        lines.FieldByName("fHinsyu").SetAsInteger(kind);
        lines.Post();
    }

    // `slot` counts from 0 and must exist in the list. Selecting by code sends no click, so the
    // handler is called directly.
    static void chooseSlot(TFrmPg1 &dialog, int slot)
    {
        dialog.ui->ListBox1->setCurrentRow(slot);
        dialog.ui->ListBox1->item(slot)->setSelected(true);
        dialog.ListBox1Click();
    }

    // Empty when no slot is selected or its index lies outside the texts.
    static QString selectedSlot(TFrmPg1 &dialog)
    {
        const int slot = dialog.SelectedSlot();
        return slot < 0 ? QString() : dialog.SlotTexts().value(slot);
    }

    // The size of the PDF file's first page in points, as its media box says.
    static QSizeF pdfPageSize(const QString &pdf)
    {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression box(
            QStringLiteral("/MediaBox \\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
        // Latin-1 maps each byte to one character, so binary data doesn't disturb the search. An
        // unreadable file or no match gives an invalid size, which no page size equals.
        const QRegularExpressionMatch m = box.match(QString::fromLatin1(file.readAll()));
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }

    TFrmQr0::PreviewShower previous;
    // Stays -1 until a preview runs, which tells "none shown" from "no pages".
    int previewPages = -1;
};

// Matches inside a text, where QStringList::contains wants the whole text: "3,000" is also found
// in "53,000". An empty list gives false.
inline bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts) {
        if (t.contains(part))
            return true;
    }
    return false;
}
