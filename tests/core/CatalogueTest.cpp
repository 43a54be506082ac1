/*
 * Checks that a locations file holding only its header line loads as zero locations.
 */
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "Labels.h"

namespace wayfind {
namespace {

TEST(Catalogue, HeaderOnlyFileIsEmpty) {
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes("Name,Type,Lat,Lon\n");
  EXPECT_EQ(catalogue.m_nTotal, 0u);
}

}  // namespace
}  // namespace wayfind
