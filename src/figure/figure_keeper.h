// A figure with unsaved changes outlives a terminal that goes away: after
// every change the figure editor hands the figure to a keeper, which makes
// ready whatever it needs to write the figure in an emergency (a hang-up,
// a shutdown), when there is no time left to prepare anything.
#pragma once
#include "figure/figure_model.h"

namespace vm {

class FigureKeeper {
 public:
  virtual ~FigureKeeper() = default;
  // The figure has changes that are not in its files.
  virtual void Keep(const Figure& fig) = 0;
  // Nothing is to be rescued any more (saved, thrown away, or the editor
  // has ended).
  virtual void Forget() = 0;
};

}  // namespace vm
