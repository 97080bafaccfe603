// A piece of an image stream read as glyphon-batch reads the whole stream (stream_run.h): the
// driver's run over the piece's bytes, its generator moved on to the piece's start state before
// the first image is matched, the energies and answers taken from the driver's observers.
#include "stream_run.h"

#include <cstdlib>

#include "decision/vote.h"
#include "pattern/pattern.h"
#include "recognition/driver.h"
#include "recognition/image_stream.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

namespace stream_run {

namespace {

void trim(std::string& error)
{
    // The driver ends its messages with a newline, and read promises its caller a line without
    // one.
    while (!error.empty() && error.back() == '\n')
        error.pop_back();
}

}  // namespace

bool blocks_matched(const sample_set& set, const settings& with, int32_t& blocks, std::string& error)
{
    blocks = 0;
    const bool ok = check_samples(set, MAX_CHAR, with.blocks, &blocks, error);
    trim(error);
    return ok;
}

bool draws(const sample_set& set, const settings& with, const uint8_t* bytes, size_t size,
           std::vector<uint64_t>& draws_of, std::vector<uint32_t>& points_of, std::string& error)
{
    int32_t blocks = 0;
    if (!blocks_matched(set, with, blocks, error))
        return false;
    std::unique_ptr<recogniser> scan(new recogniser);
    set_image_size(*scan, IMAGE_SIDE, IMAGE_SIDE);
    scan->char_count = MAX_CHAR;
    scan->block_count = blocks;
    scan->samples = &set;
    const int32_t total = blocks * MAX_CHAR;
    // Stops before an incomplete image: 4000 bytes give two images of 1800, and the last 400 are
    // left out. Blank images keep their entry, so both vectors stay aligned with the images of the
    // piece.
    for (size_t at = 0; at + IMAGE_BYTES <= size; at += IMAGE_BYTES) {
        if (!thin_pattern(*scan, bytes + at)) {
            error = scan->error;
            trim(error);
            return false;
        }
        points_of.push_back(scan->input_count);
        // The point filter divides by the input count, so a blank image must not reach it. With 30
        // input points and 10 candidates let through, the image takes 10 * 50 * 30 = 15000 draws.
        draws_of.push_back(scan->input_count == 0 ? 0 : candidate_draws(*scan, 0, total));
        free_input(*scan);
    }
    return true;
}

bool read(const sample_set& set, const settings& with, const uint8_t* bytes, size_t size, int64_t first,
          uint64_t draws_before, const std::vector<double>& relative_sizes,
          std::vector<image_reading>& out, std::string& error)
{
    std::unique_ptr<recogniser> run(new recogniser);
    recogniser& r = *run;
    r.seed_mode = SEED_ONCE;
    r.seed_value = with.seed;
    r.prototype_count = with.blocks;
    r.vote = with.vote;
    r.shortlist = with.shortlist;
    if (!relative_sizes.empty())
        r.case_rule = with.case_rule;
    r.print_run_lines = false;
    // Prepared here but installed from given_energies, because run_images seeds the generator
    // itself and would overwrite a state set before the call.
    random_state start;
    seed_random(start, with.seed);
    skip_random(start, draws_before);
    bool started = false;
    // Before the first image is matched the generator is where the images before the piece
    // leave it; the run carries it on from there.
    r.given_energies = [&](recogniser& at) -> const float* {
        if (!started) {
            at.generator = start;
            started = true;
        }
        // Null makes the driver measure the energies itself.
        return nullptr;
    };
    r.after_match = [&](recogniser& at) {
        const int64_t s = at.stream_index;
        // The driver calls this before it decides, so the size is in place for the case rule. The
        // index counts blank images too, hence relative_sizes needs an entry for them as well.
        at.relative_size = s >= 0 && s < static_cast<int64_t>(relative_sizes.size()) ? relative_sizes[s] : 0;
        image_reading one;
        one.stream_index = first + s;
        one.points = at.input_count;
        for (int32_t b = 0; b < at.block_count; ++b)
            for (int32_t c = 0; c < at.char_count; ++c) {
                const int32_t n = b * at.char_count + c;
                // Only candidates the shortlist dropped are skipped; one the point filter rejected
                // still counts as matched and brings nine energies of 10000.0.
                if (!at.candidate_matched[n])
                    continue;
                one.matched.push_back(n);
                for (int e = 0; e < 9; ++e)
                    one.energies.push_back(at.block_energy[b][c][e]);
            }
        out.push_back(std::move(one));
    };
    r.after_rank = [&](recogniser& at) {
        // The driver ranks an image right after after_match has appended it, so the last entry is
        // the same image.
        image_reading& one = out.back();
        for (int k = 0; k < 3; ++k) {
            one.best[k] = at.min_char[k];
            one.rank_sum[k] = at.min_rank[k];
            one.block[k] = at.min_block[k];
        }
    };
    sample_set const& samples = set;
    image_stream images;
    images.bytes = bytes;
    images.size = size - size % IMAGE_BYTES;
    // With no window and no observer the run shows nothing. After a failure, out still holds the
    // images finished before it.
    if (!run_images(r, nullptr, samples, MAX_CHAR, images, IMAGE_SIDE, IMAGE_SIDE, IMAGE_CELL)) {
        error = r.error;
        trim(error);
        return false;
    }
    return true;
}

}  // namespace stream_run
