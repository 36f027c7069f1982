#include "CoordinateWindow.h"

#include "ClosestSortDialog.h"
#include "PlotView.h"
#include "LatinText.h"
#include "LineEditor.h"
#include "coords/CrdCommands.h"

#include <QApplication>
#include <QCollator>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A large file takes a moment to rewrite. (Never around a message box.)
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TCrdChildWin::TCrdChildWin(QWidget* parent)
    : TMDIChild(DocumentKind::Coordinate, QStringLiteral("   (Coordinate File)"), QStringLiteral("Coordinate files (*.crd *.CRD)"), parent)
{
    CrdMenu1 = new QMenu(QStringLiteral("&Tools"), this);
    CrdMenu1->setObjectName(QStringLiteral("CrdMenu1"));
    auto item = [this](QMenu* menu, QAction*& member, const char* name, const QString& caption) {
        member = menu->addAction(caption);
        member->setObjectName(QLatin1String(name));
    };
    item(CrdMenu1, Inverse1, "Inverse1", QStringLiteral("&Inverse"));
    item(CrdMenu1, TranslationRotation1, "TranslationRotation1", QStringLiteral("&Translation/Rotation..."));
    Sort1 = CrdMenu1->addMenu(QStringLiteral("&Sort"));
    Sort1->setObjectName(QStringLiteral("Sort1"));
    item(Sort1, Alphabetic1, "Alphabetic1", QStringLiteral("&Alphabetic"));
    item(Sort1, Closesttopoint1, "Closesttopoint1", QStringLiteral("&Closest to point..."));
    item(Sort1, Reverse1, "Reverse1", QStringLiteral("&Reverse"));
    CrdMenu1->addSeparator();
    item(CrdMenu1, Plot1, "Plot1", QStringLiteral("&Plot"));
    Plot1->setCheckable(true);
    Plot1->setStatusTip(QStringLiteral("Show the points as a picture"));
    connect(Inverse1, &QAction::triggered, this, &TCrdChildWin::Inverse1Click);
    connect(TranslationRotation1, &QAction::triggered, this, &TCrdChildWin::TranslationRotation1Click);
    connect(Alphabetic1, &QAction::triggered, this, &TCrdChildWin::Alphabetic1Click);
    connect(Closesttopoint1, &QAction::triggered, this, &TCrdChildWin::Closesttopoint1Click);
    connect(Reverse1, &QAction::triggered, this, &TCrdChildWin::Reverse1Click);
    connect(Plot1, &QAction::triggered, this, &TCrdChildWin::Plot1Click);

    // The editor moves into the first of two tabs; the plot is the second.
    QLayout* body = widget()->layout();
    Pages = new QTabWidget(widget());
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setTabPosition(QTabWidget::South);
    Pages->setDocumentMode(true);
    delete body->replaceWidget(RichEdit1, Pages); // the editor's old layout item is ours to free
    Pages->addTab(RichEdit1, QStringLiteral("Text"));
    Plot = new TCrdPlot(Pages);
    Pages->addTab(Plot, QStringLiteral("Plot"));
    Plot->Follow(RichEdit1);
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) { Plot1->setChecked(index == 1); });
}

bool TCrdChildWin::SaveAs() { return SaveAsDocument(); }
bool TCrdChildWin::QuerySave() { return QuerySaveDocument(); }
void TCrdChildWin::UndoEdit() { UndoDocument(); }
bool TCrdChildWin::Save() { return SaveDocument(); }
void TCrdChildWin::PrintDocument() { PrintWholeDocument(); }

bool TCrdChildWin::SendToCalculator(bool moreFiles)
{
    if (RebuildPointList(PointList, Lines()) != 0)
        return false;
    PointList.Clear();
    return SendCheckedDocument(moreFiles);
}

void TCrdChildWin::Alphabetic1Click()
{
    TextLines lines = Lines();
    if (SortLines(PointList, lines, SortKind::Alphabetic))
        ReplaceLines(lines);
}

void TCrdChildWin::Reverse1Click()
{
    TextLines lines = Lines();
    if (SortLines(PointList, lines, SortKind::Reverse))
        ReplaceLines(lines);
}

void TCrdChildWin::Closesttopoint1Click()
{
    if (RebuildPointList(PointList, Lines()) != 0 || PointList.empty())
        return;
    TextLines idLines;
    GetPointIds(PointList, idLines);
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(idLines.size()));
    for (const std::string& id : idLines)
        ids.append(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
    // The user's own text order, letters' case ignored; repeated ids stay.
    // (Folded first: not every collation backend ignores case itself.)
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(static_cast<std::size_t>(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i)
        keys.emplace_back(collator.sortKey(ids[i].toCaseFolded()), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QStringList sorted;
    sorted.reserve(ids.size());
    for (const auto& key : keys)
        sorted.append(ids[key.second]);
    ids.swap(sorted);

    TCloseSortDlg1& dialog = CloseSortDlg1(this);
    SetPointEntries(*dialog.ComboBox1, ids);
    if (dialog.Execute() != QDialog::Accepted)
        return;
    if (!SortClosestTo(PointList, dialog.ComboBox1->currentText().toLatin1().toStdString()))
        return;
    WaitCursor wait;
    TextLines lines;
    WritePointsBack(PointList, lines);
    ReplaceLines(lines);
}

void TCrdChildWin::Plot1Click(bool show) { Pages->setCurrentIndex(show ? 1 : 0); }
