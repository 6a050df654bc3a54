// The font layer as a program holds it for its run: the glyph files (with
// the glyph index), the glyph cache, the pattern cache and the pattern text,
// all sharing the drawing layer's load buffer, and the character patterns
// handed to the graphics device for its own text.
//
// Start-up order: construct after the drawing layer has started; call
// files.BuildGlyphIndex() where the formatter starts (after its
// dictionaries); switch the pattern cache on when the first command-line
// argument ends in "/C".
#pragma once
#include <string>

#include "fonts/glyph_cache.h"
#include "fonts/glyph_files.h"
#include "fonts/pattern_text.h"
#include "graphics/drawing.h"
#include "platform/char_patterns.h"
#include "platform/console.h"
#include "platform/memory_budget.h"

namespace vm {

struct FontLayer {
  FontLayer(Console& console, Drawing& drawing, MemoryBudget& budget, CharPatternSource& source,
            std::string homeDir, std::string fontPath, bool patternCacheOn)
      : files(console, drawing.LoadBuffer(), std::move(homeDir), std::move(fontPath)),
        cache(files, budget),
        patterns(source),
        text(drawing, patterns),
        devicePatterns(source) {
    drawing.Device().SetPatternSource(&devicePatterns);
    if (patternCacheOn) patterns.SwitchOn(budget);
  }
  FontLayer(const FontLayer&) = delete;
  FontLayer& operator=(const FontLayer&) = delete;

  GlyphFiles files;
  GlyphCache cache;
  PatternCache patterns;
  PatternText text;
  DevicePatterns devicePatterns;
};

}  // namespace vm
