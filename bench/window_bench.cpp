// The window side of the largest oscillator pick: Corvane, catalogue mode,
// 50.0000 MHz, 11607 bus entries. Timed from the pick to the filled bus list,
// which must stay below 15 ms so the list is there without a visible pause.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "app/app_state.h"
#include "ui/file_icons.h"
#include "ui/main_form.h"
#include "ui/platform.h"

namespace {

using namespace lokra::ui;

QApplication& App() {
    static int argc = 1;
    static char name[] = "lokracalc-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The window with the range note answered at once, in a working directory
// without a user oscillator file.
struct PickWindow {
    QTemporaryDir Dir;
    std::unique_ptr<lokra::app::AppState> State = std::make_unique<lokra::app::AppState>();
    std::unique_ptr<TMainForm> Form;
    int Entry = -1;

    PickWindow() {
        App();
        QDir::setCurrent(Dir.path());
        SetPlatformHooks({[](const QString&) {}, [](const QString&) {}, {}, {}});
        Form = std::make_unique<TMainForm>(*State);
        Form->show();
        Form->IntegerCheckBox->click();  // catalogue mode
        Entry = Form->CBoxCrystals->findText(QStringLiteral("50.0000"));
        QApplication::processEvents();
    }
    ~PickWindow() {
        Form.reset();
        SetPlatformHooks({});
    }

    // What the user's pick runs: the list's entry becomes current, then its
    // activated signal runs the handler.
    void Pick() {
        Form->CBoxCrystals->setCurrentIndex(Entry);
        emit Form->CBoxCrystals->activated(Entry);
    }
};

void BM_WindowPick(benchmark::State& st) {
    PickWindow w;
    if (w.Entry < 0) return st.SkipWithError("no 50.0000 entry in the catalogue list");
    for (auto _ : st) {
        w.Pick();
        benchmark::DoNotOptimize(w.Form->CBoxBus->count());
    }
    st.counters["entries"] = w.Form->CBoxBus->count();
}
BENCHMARK(BM_WindowPick)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The same, until the window has painted the result once.
void BM_WindowPickPainted(benchmark::State& st) {
    PickWindow w;
    if (w.Entry < 0) return st.SkipWithError("no 50.0000 entry in the catalogue list");
    for (auto _ : st) {
        w.Pick();
        w.Form->repaint();
    }
}
BENCHMARK(BM_WindowPickPainted)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Opening the filled bus list (the popup of 11607 entries) and closing it.
void BM_WindowBusListOpen(benchmark::State& st) {
    PickWindow w;
    if (w.Entry < 0) return st.SkipWithError("no 50.0000 entry in the catalogue list");
    w.Pick();
    for (auto _ : st) {
        w.Form->CBoxBus->showPopup();
        QApplication::processEvents();
        w.Form->CBoxBus->hidePopup();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WindowBusListOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Ctrl+P's save dialog listing a folder of 3000 files of six kinds: the icon
// and type name of each, as Qt asks for them, once per file and on the
// program's own thread, so this is how long the dialog stands still. Qt's
// own provider (0) against the program's, which tells them by name (1). The
// offscreen platform has no icon theme; QT_QPA_PLATFORM=xcb on a desktop
// looks icons up in its theme.
void BM_SaveDialogIcons(benchmark::State& st) {
    App();
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        const char* const kinds[] = {".html", ".txt", ".png", ".cfg", ".pdf", ""};
        for (int i = 0; i < 3000; ++i) {
            QFile file(dir->filePath(QStringLiteral("file%1%2").arg(i).arg(QLatin1String(kinds[i % 6]))));
            if (!file.open(QIODevice::WriteOnly)) return std::unique_ptr<QTemporaryDir>();
        }
        return dir;
    }();
    if (!folder) return st.SkipWithError("cannot make the files");
    const QFileInfoList files = QDir(folder->path()).entryInfoList(QDir::Files);
    const QFileIconProvider qts;
    const NameOnlyIcons ours;
    const QAbstractFileIconProvider& provider = st.range(0) == 0 ? static_cast<const QAbstractFileIconProvider&>(qts) : ours;
    for (auto _ : st) {
        for (const QFileInfo& file : files) {
            benchmark::DoNotOptimize(provider.icon(file));
            benchmark::DoNotOptimize(provider.type(file));
        }
    }
    st.SetItemsProcessed(st.iterations() * files.size());
}
BENCHMARK(BM_SaveDialogIcons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
