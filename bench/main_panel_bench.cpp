// The heads-up panel's costs against their goals: its update and render with 20 notices, 10 of
// them sliding, under 0.1 ms a frame (drawn through the counting handler, so the figure is the
// engine's and the panel's CPU time; with and without the text callback's bitmap fonts), and
// the task list's build for 60 elements under 2 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/game_layers.h"
#include "bench/counting_render_handler.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/host_callbacks.h"
#include "flash/render/bitmap_info.h"
#include "screens/main_panel.h"
#include "screens/main_panel_notice.h"
#include "tests/support/game_run.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/stand_in_levels.h"

namespace {

class ListLevel : public app::GameLevel {
public:
    int elements = 0;
    void onEvent(flash::character*, int) override {}
    bool onInputEvent(InputEvent*) override { return false; }
    bool onKey(KeyEvent*) override { return false; }
    bool hint() override { return true; }
    bool skip() override { return true; }
    void scale(float) override {}
    bool isMovieReady() const override { return true; }
    void visitElements(ElementVisitor& visitor) const override {
        // For elements = 60 the visitor sees "object0" to "object59", in that order.
        for (int i = 0; i < elements; ++i) visitor.visit("object" + std::to_string(i), 0);
    }
};

// Gives `level` as the current level whatever the argument. It is null until PanelGame points it
// at its ListLevel.
class ListControl : public testsupport::StandInLevels {
public:
    app::GameLevel* level = nullptr;
    app::GameLevel* getCurrentLevel(bool) override { return level; }
};

// Members are destroyed in reverse order. So `dir` outlives `game`, and the temporary folder stays
// in place until the game is gone.
struct PanelGame {
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    ListLevel level;
    ListControl control;
    MainPanel* panel = nullptr;

    explicit PanelGame(int elements) {
        std::filesystem::copy(testsupport::demoFolder(), dir.path(), std::filesystem::copy_options::recursive);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100);
        // If start-up fails, `panel` stays null, and each benchmark skips on that. The level
        // control is then never installed.
        if (!game->start()) return;
        panel = MainPanel::instance();
        level.elements = elements;
        control.level = &level;
        // The level control is global, and `control` dies with this object. So the destructor
        // clears it before shutdown.
        app::setLevelControl(&control);
    }
    ~PanelGame() {
        app::setLevelControl(nullptr);
        game->shutdown();
    }
};

// Sends the sixth notice of each column far up: it and the four below it slide for a long time.
void startSliding(MainPanel* panel) {
    for (int head : {10, 11}) {
        MainPanel::NotificationElement* notice = panel->entries()[static_cast<size_t>(head)];
        flash::matrix far = notice->field()->get_matrix();
        // m_[1][2] is the vertical translation. Moving it by 3e7 sets a target so far off that the
        // slide outlasts any run.
        far.m_[1][2] -= 30.0f * 1e6f;
        notice->move(far, false);
    }
}

void panelFrames(benchmark::State& state, bool withText) {
    PanelGame g(20);
    if (!g.panel) return state.SkipWithError("start-up failed");
    // Builds the entries afresh before any are sent sliding, so that indices 10 and 11 exist among
    // the 20.
    g.panel->reset();
    g.panel->setVisible(true);
    startSliding(g.panel);
    benchsupport::counting_render_handler counting;
    // The previous handler is restored at the end, so later benchmarks draw through it again.
    flash::render_handler* previous = flash::get_render_handler();
    flash::set_render_handler(&counting);
    if (!withText) flash::register_drawtext_callback(nullptr);
    // Counted once before timing. The figure is reported as "sliding", and the header expects 10.
    int moving = 0;
    for (const auto* notice : g.panel->entries())
        if (notice->anyFlag(MainPanel::NotificationElement::kMoving)) ++moving;
    for (auto _ : state) {
        // A fixed step of 1/60 s, so each iteration is one frame's update and render.
        g.panel->update(1.0f / 60.0f);
        g.panel->render(1.0f / 60.0f);
    }
    state.counters["sliding"] = moving;
    // kAvgIterations divides the running vertex total by the iteration count: for example, 120000
    // vertices over 100 iterations gives 1200 a frame.
    state.counters["vertices/frame"] = benchmark::Counter(static_cast<double>(counting.vertices),
                                                          benchmark::Counter::kAvgIterations);
    if (!withText) flash::register_drawtext_callback(&Application::drawText);
    flash::set_render_handler(previous);
}

void BM_PanelFrame20Notices10Sliding(benchmark::State& state) { panelFrames(state, true); }
BENCHMARK(BM_PanelFrame20Notices10Sliding)->Unit(benchmark::kMicrosecond);

void BM_PanelFrame20Notices10SlidingNoText(benchmark::State& state) { panelFrames(state, false); }
BENCHMARK(BM_PanelFrame20Notices10SlidingNoText)->Unit(benchmark::kMicrosecond);

void BM_BuildTaskList60(benchmark::State& state) {
    PanelGame g(60);
    if (!g.panel) return state.SkipWithError("start-up failed");
    // Each iteration rebuilds the list from the 60 elements. The counter reports the entry count
    // left by the last build.
    for (auto _ : state) g.panel->reset();
    state.counters["notices"] = static_cast<double>(g.panel->entries().size());
}
BENCHMARK(BM_BuildTaskList60)->Unit(benchmark::kMicrosecond);

}  // namespace

