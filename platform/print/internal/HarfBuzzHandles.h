// HarfBuzz objects owned by unique_ptrs that release them the library's way, for the
// places that subset a face.
#pragma once

#include <hb-subset.h>
#include <hb.h>

#include <memory>

struct CBlobFree {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct CFaceFree {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct CInputFree {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct CPlanFree {
    void operator()(hb_subset_plan_t* plan) const { hb_subset_plan_destroy(plan); }
};
using CBlob = std::unique_ptr<hb_blob_t, CBlobFree>;
using CHbFace = std::unique_ptr<hb_face_t, CFaceFree>;
using CSubsetInput = std::unique_ptr<hb_subset_input_t, CInputFree>;
using CSubsetPlan = std::unique_ptr<hb_subset_plan_t, CPlanFree>;
