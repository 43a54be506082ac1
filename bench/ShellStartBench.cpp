// The main window's start-up: a seeded locations file (424 or 100,000 rows)
// locations file read, derived and labelled, the four pickers filled, the
// panels and tied pickers set up; and the fill of one picker alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "catalogue/CText.h"
#include "catalogue/Labels.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/MessageBox.h"
#include "shell/window/WayfindDlg.h"

namespace {

//! One in ten a town, one in ten a lifestone, a quarter portals, the rest
//! landmarks, over 200 by 200 units.
std::string LargeFile(std::size_t count) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> coord(-100, 100);
  const auto lat = [&] { const double v = coord(random); return wayfind::CFormat("%.1f%c", std::abs(v), v >= 0 ? 'N' : 'S'); };
  const auto lon = [&] { const double v = coord(random); return wayfind::CFormat("%.1f%c", std::abs(v), v >= 0 ? 'E' : 'W'); };
  std::string text = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  static const char* kTypes[] = {"Dungeon", "House", "Castle", "OutpostA", ""};
  for (std::size_t i = 0; i < count; ++i) {
    const std::string la = lat(), lo = lon();
    if (i % 10 == 0)
      text += wayfind::CFormat("Town %zu,Town%c,%s,%s,,,,\n", i, "AGS"[i % 3], la.c_str(), lo.c_str());
    else if (i % 10 == 1)
      text += "Lifestone,," + la + "," + lo + ",,,,\n";
    else if (i % 4 == 2)
      text += wayfind::CFormat("Gate %zu,Town %zu,%s,%s,%s,%s,,\n", i, i - i % 10, la.c_str(), lo.c_str(),
                               lat().c_str(), lon().c_str());
    else
      text += wayfind::CFormat("Place %zu,%s,%s,%s,,,,A landmark\n", i, kTypes[i % 5], la.c_str(), lo.c_str());
  }
  return text;
}

//! A file of `count` rows, written once per size.
std::string WorldFile(std::size_t count) {
  static QTemporaryDir dir;
  const std::string path = dir.filePath(QString("Locations-%1.csv").arg(count)).toStdString();
  if (!std::ifstream(path)) std::ofstream(path, std::ios::binary) << LargeFile(count);
  return path;
}

void BM_WindowStartUp(benchmark::State& state) {
  const std::string path = WorldFile(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    wayfind::shell::CWayfindDlg dlg;
    dlg.SetLocationsFile(path);
    dlg.OnInitDialog();
    benchmark::DoNotOptimize(dlg.Catalogue().m_nTotal);
  }
}
// The sample world's size, and a large world.
BENCHMARK(BM_WindowStartUp)->Arg(424)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PickerFill(benchmark::State& state) {
  wayfind::CCatalogue catalogue;
  catalogue.LoadLocations(WorldFile(100000));
  const wayfind::PickerSet pickers = wayfind::PrepareCatalogue(catalogue);
  std::vector<int> icons(catalogue.m_aLocations.size());
  for (std::size_t i = 0; i < icons.size(); ++i) icons[i] = wayfind::IconIndex(catalogue.m_aLocations[i]);
  wayfind::shell::CLocationCombo combo;
  for (auto _ : state) {
    combo.Fill(pickers.m_source, icons);
    combo.setCurrentIndex(0);
    benchmark::DoNotOptimize(combo.count());
  }
}
BENCHMARK(BM_PickerFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  wayfind::shell::SetMessageResponder([](const std::string&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
