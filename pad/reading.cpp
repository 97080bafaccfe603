// Reading one drawing: the one place where the pad meets the reading. The library's reader
// (glyphon::reader, include/glyphon/glyphon.h) reads it: the strokes drawn into a 120 x 120
// image as glyphon-stream draws pen trajectories, thinned, matched against the blocks of the
// sample set, decided and the best sample trained again to show it bent onto the input points;
// its settings are checked when it is made, and its rule of too little ink is the pad's. The
// pad only turns a request into the reader's settings and the reading into what it shows.
#include "pad/reading.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "pattern/pattern.h"
#include "pen/render.h"
#include "pen/sample_writer.h"
#include "recognition/driver.h"
#include "recognition/state.h"

namespace {

// The reader's one line, with a capital and a full stop, for the status line.
std::string as_sentence(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '.'))
        line.pop_back();
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line + ".";
}

bool same_settings(const glyphon::settings& a, const glyphon::settings& b)
{
    auto same_rule = [](const glyphon::case_rule& x, const glyphon::case_rule& y) {
        if (x.by_height != y.by_height || x.margin != y.margin || x.groups != y.groups ||
            x.models.size() != y.models.size())
            return false;
        for (size_t k = 0; k < x.models.size(); ++k)
            if (x.models[k].character != y.models[k].character || x.models[k].mean != y.models[k].mean ||
                x.models[k].sd != y.models[k].sd)
                return false;
        const glyphon::own_shape &p = x.shape, &q = y.shape;
        if (p.given != q.given || p.aspect_sd != q.aspect_sd || p.aspect_margin != q.aspect_margin ||
            p.box_aspect_sd != q.box_aspect_sd || p.box_size_sd != q.box_size_sd ||
            p.box_margin != q.box_margin || p.stroke_p != q.stroke_p || x.boxes.size() != y.boxes.size())
            return false;
        for (size_t k = 0; k < x.boxes.size(); ++k)
            if (x.boxes[k].character != y.boxes[k].character || x.boxes[k].log_aspect != y.boxes[k].log_aspect ||
                x.boxes[k].log_size != y.boxes[k].log_size || x.boxes[k].strokes != y.boxes[k].strokes)
                return false;
        return true;
    };
    return a.seed == b.seed && a.threads == b.threads && a.blocks == b.blocks && a.energies == b.energies &&
           a.vote == b.vote && a.shortlist == b.shortlist && a.writer_size == b.writer_size &&
           a.own_from_block == b.own_from_block && a.own_weight == b.own_weight && a.shapes == b.shapes &&
           same_rule(a.sizes, b.sizes);
}

// The pad's reader: made for a set and settings and kept while the readings keep them (the
// window asks for one reading at a time; the lock keeps two callers apart all the same).
struct kept_reader {
    std::mutex lock;
    std::shared_ptr<const reading_samples> samples;
    glyphon::settings with;
    std::unique_ptr<glyphon::reader> reader;
};

kept_reader& pad_reader()
{
    static kept_reader kept;
    return kept;
}

}  // namespace

glyphon::settings reader_settings(const reading_request& request)
{
    glyphon::settings with;
    with.seed = request.seed;
    with.threads = request.threads;
    with.blocks = request.blocks;
    with.vote = request.setup.vote;
    with.shortlist = request.setup.shortlist;
    with.writer_size = request.setup.writer_size;
    with.own_weight = request.setup.own_weight;
    with.shapes = true;
    // The writer's blocks after the shipped ones (a set that is all the writer's, or none of
    // it, has no own blocks to weigh apart).
    if (request.samples != nullptr && request.samples->own_from_block > 0 &&
        request.samples->own_from_block < request.samples->blocks())
        with.own_from_block = request.samples->own_from_block;
    if (request.setup.case_rule) {
        const case_rule_params& rule = *request.setup.case_rule;
        with.sizes.by_height = rule.measure == size_measure::height;
        with.sizes.margin = rule.margin;
        with.sizes.groups = rule.groups;
        for (const case_size_model& m : rule.models)
            with.sizes.models.push_back({m.character, m.mean, m.sd});
        const own_shape_params& shape = rule.shape;
        with.sizes.shape = {shape.given, shape.aspect_sd, shape.aspect_margin, shape.box_aspect_sd,
                            shape.box_size_sd, shape.box_margin, shape.stroke_p};
        for (const own_box& b : rule.own_boxes)
            with.sizes.boxes.push_back({b.character, b.log_aspect, b.log_size, b.strokes});
    }
    return with;
}

std::vector<glyphon::stroke> reader_strokes(const trajectory& strokes)
{
    std::vector<glyphon::stroke> out;
    out.reserve(strokes.size());
    for (const pen_stroke& line : strokes) {
        glyphon::stroke s;
        s.reserve(line.size());
        for (const pen_point& p : line)
            s.push_back({p.h, p.v});
        out.push_back(std::move(s));
    }
    return out;
}

std::shared_ptr<const reading_samples> make_reading_samples(record_set records, int32_t own_from_block,
                                                            std::string name, int rounds, int rounds_read)
{
    auto made = std::make_shared<reading_samples>();
    made->records = std::move(records);
    made->own_from_block = own_from_block;
    made->name = std::move(name);
    made->own_rounds = rounds;
    made->own_rounds_read = rounds_read;
    const std::string bytes = sample_file_bytes(made->records.records);
    (void)glyphon::samples::parse(bytes.data(), bytes.size(), made->name.empty() ? "the samples" : made->name,
                                  made->checked);
    return made;
}

uint32_t input_point_count(const trajectory& strokes)
{
    std::unique_ptr<recogniser> r(new recogniser);
    set_image_size(*r, IMAGE_SIDE, IMAGE_SIDE);
    r->main_window = nullptr;
    r->print_run_lines = false;
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    if (!thin_pattern(*r, image.data()))
        return 0;
    return r->input_count;
}

reading_result read_drawing(const reading_request& request)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    result.strokes = request.strokes.size();
    result.vote = request.setup.vote;
    if (request.samples == nullptr) {
        result.outcome = reading_outcome::failed;
        result.message = "No samples to read with.";
        return result;
    }
    result.image = render_trajectory(request.strokes, STREAM_PEN, STREAM_SIZE);
    kept_reader& kept = pad_reader();
    std::lock_guard<std::mutex> hold(kept.lock);
    const glyphon::settings with = reader_settings(request);
    if (kept.reader == nullptr || kept.samples != request.samples || !same_settings(kept.with, with)) {
        kept.reader.reset();
        kept.samples = nullptr;
        const glyphon::result made = glyphon::reader::make(request.samples->checked, with, kept.reader);
        if (!made) {
            result.outcome = reading_outcome::failed;
            result.message = as_sentence(made.message);
            return result;
        }
        kept.samples = request.samples;
        kept.with = with;
    }
    glyphon::reading read;
    const glyphon::result got = kept.reader->read_strokes(reader_strokes(request.strokes), read);
    if (!got || !read.read) {
        result.outcome = got.code == glyphon::status::no_ink || got.ok() ? reading_outcome::no_ink
                                                                         : reading_outcome::failed;
        result.message = as_sentence(got.ok() ? std::string("no ink to read") : got.message);
        return result;
    }
    for (int place = 0; place < 3; ++place) {
        result.best[place] = read.best[place];
        result.rank_sum[place] = read.rank_sum[place];
        result.votes[place] = read.votes[place];
    }
    result.resized = read.by_size;
    result.best_block = read.block[0];
    result.best_is_own = result.best_block >= request.samples->own_from_block;
    for (const glyphon::point& p : read.input)
        result.input.push_back({p.x, p.y});
    for (const glyphon::point& p : read.bent)
        result.bent.push_back({p.x, p.y});
    result.outcome = reading_outcome::read;
    result.read = true;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

reading_result read_drawing(const trajectory& strokes, const record_set& set, int32_t blocks,
                            uint32_t seed, int threads, const reading_setup& setup)
{
    reading_request request;
    request.strokes = strokes;
    request.samples = make_reading_samples(set, set.blocks(), "");
    request.blocks = blocks;
    request.seed = seed;
    request.threads = threads;
    request.setup = setup;
    return read_drawing(request);
}
