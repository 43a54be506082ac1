// The map window's paint path over a large world: 100,000 locations drawn
// into an image at fit (dots) and zoomed in (icons and town names), and one
// pan step of a drag.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <random>

#include "catalogue/Catalogue.h"
#include "catalogue/CText.h"
#include "shell/map/MapWindow.h"

namespace {

using wayfind::CCatalogue;
using wayfind::CLocation;

constexpr int kWidth = 1200, kHeight = 900;

//! A seeded world of `count` locations over 200 by 200 units: one in fifty
//! a town, one in ten a portal, the rest landmarks and dungeons.
const CCatalogue& LargeWorld(std::size_t count) {
  // Built once, on the first call, so `count` matters only then; later calls return that same
  // world whatever they pass.
  static CCatalogue catalogue = [count] {
    CCatalogue world;
    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> coord(-100, 100);
    static const char* kTypes[] = {"TownA", "TownG", "TownS", "Dungeon", "House", "Castle", ""};
    for (std::size_t i = 0; i < count; ++i) {
      CLocation loc;
      const double lat = coord(random), lon = coord(random);
      loc.m_szName = wayfind::CFormat("Place %zu", i);
      loc.m_szLat = wayfind::CFormat("%.1f%c", std::abs(lat), lat >= 0 ? 'N' : 'S');
      loc.m_szLon = wayfind::CFormat("%.1f%c", std::abs(lon), lon >= 0 ? 'E' : 'W');
      // Tested before the tens, since each multiple of 50 is also one of 10: of every 50 rows, 1
      // is a town, 4 are portals and 45 the rest.
      if (i % 50 == 0) {
        loc.m_szType = kTypes[i % 3];
      } else if (i % 10 == 0) {
        loc.m_szType = "Far Shore";
        loc.m_szExitLat = loc.m_szLat;
        loc.m_szExitLon = loc.m_szLon;
      } else {
        // Picks entries 3 to 6, past the three town types: i = 7 gives 3 + 3 = 6, the empty type.
        loc.m_szType = kTypes[3 + i % 4];
      }
      world.m_aLocations.push_back(std::move(loc));
    }
    world.m_nTotal = world.m_aLocations.size();
    return world;
  }();
  return catalogue;
}

// First use must come after the QApplication exists, as Qt widgets need one. The window is never
// deleted, so no static destructor runs on it once main's QApplication is gone.
wayfind::shell::CMapWindow& Window() {
  static wayfind::shell::CMapWindow* window = [] {
    auto* w = new wayfind::shell::CMapWindow;
    w->resize(kWidth, kHeight);
    w->SetCatalogue(LargeWorld(100000));
    return w;
  }();
  return *window;
}

void PaintAt(benchmark::State& state, double zoom) {
  auto& window = Window();
  // The window is shared by all three benchmarks, so each starts by undoing the zoom the last one
  // left.
  window.FitToWorld();
  if (zoom != 1.0) {
    // Qt counts 120 to a wheel notch, so 1.25^8 asks for about 8 notches, or 960, at the window's
    // centre.
    QWheelEvent wheel(QPointF(kWidth / 2.0, kHeight / 2.0), QPointF(), QPoint(),
                      QPoint(0, static_cast<int>(120 * std::log(zoom) / std::log(1.25))),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &wheel);
  }
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    window.Paint(painter);
    // Painting must be finished before the pixels are read.
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["scale"] = window.View().Scale();
}

void BM_MapPaintFit(benchmark::State& state) { PaintAt(state, 1.0); }
void BM_MapPaintZoomed(benchmark::State& state) { PaintAt(state, std::pow(1.25, 8)); }
void BM_MapPaintCloseUp(benchmark::State& state) { PaintAt(state, std::pow(1.25, 16)); }

BENCHMARK(BM_MapPaintFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPaintZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPaintCloseUp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this when the QApplication is constructed, so it is set first; a platform chosen by
  // the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
