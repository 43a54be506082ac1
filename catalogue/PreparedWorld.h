#pragma once
//! A loaded catalogue made ready for use: its records derived (nearest
//! towns, exits, hall heritage) and labelled, with the four pickers built
//! from the labels. Every listing, query and search of the command line and
//! the tests works on one of these.

#include <string>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"

namespace wayfind {

struct PreparedWorld {
  CCatalogue m_catalogue;
  PickerSet m_pickers;

  //! Loads the locations file at `path` (see CCatalogue::LoadLocations) and
  //! prepares the records read; a file that cannot be opened leaves an
  //! empty world.
  LoadReport Load(const std::string& path, const LoadLimits& limits = {});
  //! The same from the bytes of a whole file.
  void LoadFromBytes(std::string_view bytes);
  static PreparedWorld FromBytes(std::string_view bytes);
};

}  // namespace wayfind
