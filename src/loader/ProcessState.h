#pragma once
// Everything the process holds once, for whichever demo is loaded, and the
// one reset that puts it back as a fresh process has it. Demo teardown and
// the test fixtures call it; a family that adds process-wide state adds
// its reset here.
//
//   item                               lives in
//   demo context: time, timeline,      core/DemoContext (the receiver lists
//     camera store                       belong to the operators and stay)
//   key-bind pulses                    core/KeyBind
//   shared random generator            math/Random (state 0)
//   active render target               Operators/Render/ActiveTarget
//   render target pool, multisample    Operators/Render/FboTarget (GL objects:
//     probe                              released while the context exists)
//   spectrum scratch, FIFO ring        Operators/Array/ArrayOperators
//     counter
//   text base directory                Operators/Text/TextFromFile (".")
//   text rasteriser                    Operators/Bitmap/TextRasteriser: holds
//                                        only font faces, no demo state
//
// The output resolution of the demo context is a setting of the window,
// not of a demo, and is left as it is.

namespace lantern {

// Releases GL objects of the render family, so call it while the context
// is current, or before anything drew.
void resetProcessState();

} // namespace lantern
