// One input searched for the tool's declarations in the encoding it is read in: a CP932 (or
// ASCII) text as it stands, a UTF-8 or UTF-16 text through its view (source_encoding.h), with
// every match handed on as the input's own bytes, or as its characters in UTF-8 for UTF-16. The
// pattern is always the tool's FunctionPattern: the view is exact for it, and only for a pattern
// like it (see source_search.cpp).
#pragma once

#include "extraction.h"
#include "read_input.h"
#include "source_encoding.h"

// Searches text (read by ReadWholeInput, so with the loop's room behind it, and all of it text:
// see UnreadablePart) as encoding says, and reports each match to sink as the input's bytes that
// it stands for (in UTF-8 for a UTF-16 input, valid for the call); view holds the view of a
// UTF-8 or UTF-16 text and is kept by the caller from one input to the next. limit and
// keptRecord are RunExtraction's.
ExtractionResult SearchSource(InputText& text, Encoding encoding, InputText& view,
                              const MatcherEntryPoints& matcher, ExtractionSink& sink, int limit,
                              BREGEXP** keptRecord);
