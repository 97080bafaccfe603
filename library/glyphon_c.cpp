// The C interface (include/glyphon/glyphon_c.h) over the C++ one: handles that hold a C++
// sample set or reader and the message of their last failure. No exception leaves here.
#include "glyphon/glyphon_c.h"

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "glyphon/glyphon.h"

// What a C caller holds as a sample set: the C++ set plus the texts the accessors hand out.
// message and warning live here so that the pointers from glyphon_samples_message and
// glyphon_samples_warning stay valid after the call that produced them; glyphon_samples_free ends
// their life.
struct glyphon_samples {
    glyphon::samples set;
    std::string message;
    std::string warning;
};

// reader stays null until glyphon::reader::make has filled it, so a handle can exist without a
// usable reader. The reading and survey calls test for that and answer "the reader was not made",
// while message still tells why the making failed.
struct glyphon_reader {
    std::unique_ptr<glyphon::reader> reader;
    std::string message;
};

namespace {

glyphon_status code_of(const glyphon::result& got)
{
    // The cast goes by number alone, so both enums must give each status the same value. A status
    // added to one has to be added to the other with the same number.
    return static_cast<glyphon_status>(static_cast<int>(got.code));
}

// got's code, with its line kept in message.
glyphon_status keep(const glyphon::result& got, std::string& message)
{
    message = got.message;
    return code_of(got);
}

glyphon_status bad_input(std::string& message, const char* line)
{
    message = line;
    return GLYPHON_BAD_INPUT;
}

// Runs call, turning an exception (memory) into GLYPHON_INTERNAL with its line.
template <typename Call>
glyphon_status guarded(std::string& message, Call call)
{
    // std::bad_alloc derives from std::exception, so its handler must come first; otherwise the
    // message would be the library's own what() text. Both handlers fall through to
    // GLYPHON_INTERNAL below.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        message = "memory allocation error";
    } catch (const std::exception& e) {
        message = e.what();
    }
    return GLYPHON_INTERNAL;
}

void copy_reading(const glyphon::reading& r, glyphon_reading* out)
{
    // Copies field by field, so a field added to both reading types reaches C callers only once it
    // is added here too.
    for (int p = 0; p < 3; ++p) {
        out->best[p] = r.best[p];
        out->rank_sum[p] = r.rank_sum[p];
        out->block[p] = r.block[p];
    }
    out->input_points = r.input_points;
    out->relative_size = r.relative_size;
}

// Makes the handle before anything can go wrong with the load, so a failed load still leaves the
// caller a handle whose message can be read. That handle must be freed like one from a successful
// load. Only when the handle itself can't be allocated is *out null, and then the status is all
// the caller gets.
glyphon_status load_into(glyphon_samples** out, const char* name,
                         const std::function<glyphon::result(glyphon::samples&)>& load)
{
    if (out == nullptr)
        return GLYPHON_BAD_INPUT;
    *out = new (std::nothrow) glyphon_samples;
    if (*out == nullptr)
        return GLYPHON_INTERNAL;
    glyphon_samples& h = **out;
    if (name == nullptr)
        return bad_input(h.message, "no file name given");
    return guarded(h.message, [&] {
        const glyphon_status got = keep(load(h.set), h.message);
        // Taken whether or not the load succeeded, and after it, since the load is what fills
        // h.set.
        h.warning = h.set.warning();
        return got;
    });
}

// A reading by call on a reader that was made, into out.
template <typename Call>
glyphon_status read_with(glyphon_reader* reader, glyphon_reading* out, Call call)
{
    if (reader == nullptr)
        return GLYPHON_BAD_INPUT;
    if (reader->reader == nullptr)
        return bad_input(reader->message, "the reader was not made");
    if (out == nullptr)
        return bad_input(reader->message, "no reading given to fill");
    // call fills a local C++ reading first, and out is written only after call has returned. A
    // failure status therefore still copies the reading over out, while an exception leaves out
    // untouched.
    return guarded(reader->message, [&] {
        glyphon::reading r;
        const glyphon_status got = keep(call(*reader->reader, r), reader->message);
        copy_reading(r, out);
        return got;
    });
}

}  // namespace

extern "C" {

unsigned glyphon_version(void)
{
    return GLYPHON_VERSION_NUMBER;
}

const char* glyphon_version_string(void)
{
    return glyphon::version();
}

glyphon_status glyphon_samples_load(const char* path, glyphon_samples** out)
{
    // path also serves as the name, so load_into turns down a null path before the lambda runs.
    return load_into(out, path, [path](glyphon::samples& set) { return glyphon::samples::load(path, set); });
}

glyphon_status glyphon_samples_parse(const void* bytes, size_t size, const char* name, glyphon_samples** out)
{
    return load_into(out, name, [&](glyphon::samples& set) {
        return glyphon::samples::parse(bytes, size, name, set);
    });
}

void glyphon_samples_free(glyphon_samples* set)
{
    delete set;
}

const char* glyphon_samples_message(const glyphon_samples* set)
{
    return set != nullptr ? set->message.c_str() : "no sample set";
}

int glyphon_samples_blocks(const glyphon_samples* set)
{
    return set != nullptr ? set->set.blocks() : 0;
}

int glyphon_samples_records(const glyphon_samples* set)
{
    return set != nullptr ? set->set.records() : 0;
}

int glyphon_samples_fault_record(const glyphon_samples* set)
{
    return set != nullptr ? set->set.fault_record() : -1;
}

const char* glyphon_samples_warning(const glyphon_samples* set)
{
    return set != nullptr ? set->warning.c_str() : "";
}

void glyphon_settings_init(glyphon_settings* with)
{
    if (with == nullptr)
        return;
    // Defaults come from a fresh C++ settings object, so the two interfaces can't drift apart. The
    // two switches below are set here instead: both start off, and any nonzero value turns them
    // on.
    const glyphon::settings d;
    with->seed = d.seed;
    with->threads = d.threads;
    with->blocks = d.blocks;
    with->vote = d.vote;
    with->shortlist = d.shortlist;
    with->writer_size = d.writer_size;
    with->energies = 0;
    with->accurate = 0;
}

glyphon_status glyphon_reader_new(const glyphon_samples* set, const glyphon_settings* with,
                                  glyphon_reader** out)
{
    if (out == nullptr)
        return GLYPHON_BAD_INPUT;
    *out = new (std::nothrow) glyphon_reader;
    if (*out == nullptr)
        return GLYPHON_INTERNAL;
    glyphon_reader& h = **out;
    if (set == nullptr)
        return bad_input(h.message, "no sample set given");
    return guarded(h.message, [&] {
        // A null with means all defaults. A given struct replaces them whole, so the caller should
        // start from glyphon_settings_init and change single fields.
        glyphon_settings c;
        glyphon_settings_init(&c);
        if (with != nullptr)
            c = *with;
        glyphon::settings s;
        s.seed = c.seed;
        s.threads = c.threads;
        s.blocks = c.blocks;
        s.vote = c.vote;
        s.shortlist = c.shortlist;
        s.writer_size = c.writer_size;
        s.energies = c.energies != 0;
        // Runs after the caller's values are in s, so it works on top of them. If it fails, the
        // function returns before make, and the handle keeps a null reader along with the message.
        if (c.accurate != 0)
            if (glyphon::result got = glyphon::accurate_settings(set->set.path(), s); !got)
                return keep(got, h.message);
        return keep(glyphon::reader::make(set->set, s, h.reader), h.message);
    });
}

void glyphon_reader_free(glyphon_reader* reader)
{
    delete reader;
}

const char* glyphon_reader_message(const glyphon_reader* reader)
{
    return reader != nullptr ? reader->message.c_str() : "no reader";
}

glyphon_status glyphon_read_image(glyphon_reader* reader, const uint8_t* bits, size_t size,
                                  glyphon_reading* out)
{
    return read_with(reader, out, [&](glyphon::reader& g, glyphon::reading& r) {
        return g.read_image(bits, size, r);
    });
}

glyphon_status glyphon_read_pixels(glyphon_reader* reader, const uint8_t* pixels, size_t size,
                                   glyphon_reading* out)
{
    return read_with(reader, out, [&](glyphon::reader& g, glyphon::reading& r) {
        return g.read_pixels(pixels, size, r);
    });
}

glyphon_status glyphon_read_strokes(glyphon_reader* reader, const double* xy, size_t points,
                                    const size_t* stroke_ends, size_t strokes, glyphon_reading* out)
{
    // Checked before read_with because the lambda indexes both arrays. A null reader has no
    // message to write to, so it is left for read_with to reject.
    if (reader != nullptr && ((xy == nullptr && points > 0) || (stroke_ends == nullptr && strokes > 0)))
        return bad_input(reader->message, "no points or no stroke ends given");
    return read_with(reader, out, [&](glyphon::reader& g, glyphon::reading& r) {
        std::vector<glyphon::stroke> pen;
        size_t from = 0;
        for (size_t k = 0; k < strokes; ++k) {
            const size_t end = stroke_ends[k];
            // Each end is an exclusive index into the points, counted over all strokes. With 5
            // points, ends {2, 5} give points 0 to 1 and 2 to 4. An end equal to the one before
            // passes and gives an empty stroke.
            if (end < from || end > points)
                return glyphon::result{glyphon::status::bad_input,
                                       "stroke ends must ascend and end at the point count"};
            glyphon::stroke s;
            for (size_t i = from; i < end; ++i)
                s.push_back({xy[2 * i], xy[2 * i + 1]});
            pen.push_back(std::move(s));
            from = end;
        }
        // Points left over after the last stroke are refused, not dropped: 5 points with ends {2,
        // 4} fail here.
        if (from != points)
            return glyphon::result{glyphon::status::bad_input,
                                   "stroke ends must ascend and end at the point count"};
        return g.read_strokes(pen, r);
    });
}

glyphon_status glyphon_survey(glyphon_reader* reader, const uint8_t* stream, size_t size,
                              uint32_t* points, uint64_t* draws, size_t capacity, size_t* images)
{
    if (reader == nullptr)
        return GLYPHON_BAD_INPUT;
    if (reader->reader == nullptr)
        return bad_input(reader->message, "the reader was not made");
    return guarded(reader->message, [&] {
        glyphon::stream_survey s;
        if (glyphon::result got = reader->reader->survey(stream, size, s); !got)
            return keep(got, reader->message);
        // Set before the capacity test, so a caller can ask for the count first with both arrays
        // null, then allocate and call again. For 100 images and a capacity of 60, *images becomes
        // 100 and neither array is touched.
        if (images != nullptr)
            *images = s.images();
        if (s.images() > capacity && (points != nullptr || draws != nullptr))
            return bad_input(reader->message, "the survey's arrays are shorter than the stream's images");
        for (size_t k = 0; k < s.images(); ++k) {
            if (points != nullptr)
                points[k] = s.points[k];
            if (draws != nullptr)
                draws[k] = s.draws[k];
        }
        // This path doesn't go through keep, so an earlier failure's message has to be cleared by
        // hand.
        reader->message.clear();
        return GLYPHON_OK;
    });
}

glyphon_position glyphon_position_at(const uint32_t* points, const uint64_t* draws, size_t k)
{
    // Sums the survey over the k images before the wanted one, so both arrays need at least k
    // entries. Only images with points raise number: points {5, 0, 3} and draws {2, 2, 4} with k =
    // 2 give image 2, number 1, draws 4. A null array leaves its sum at 0.
    glyphon_position p = {0, 0, 0};
    for (size_t i = 0; i < k; ++i) {
        ++p.image;
        p.number += points != nullptr && points[i] > 0 ? 1 : 0;
        p.draws += draws != nullptr ? draws[i] : 0;
    }
    return p;
}

glyphon_status glyphon_read_chunk(glyphon_reader* reader, const uint8_t* images, size_t size,
                                  const glyphon_position* at, const double* relative_sizes,
                                  int lines, char* text, size_t text_size, size_t* written,
                                  glyphon_position* after)
{
    if (reader == nullptr)
        return GLYPHON_BAD_INPUT;
    if (reader->reader == nullptr)
        return bad_input(reader->message, "the reader was not made");
    if (at == nullptr || (text == nullptr && text_size > 0))
        return bad_input(reader->message, "no position or no text buffer given");
    return guarded(reader->message, [&] {
        // at is copied before after is written, so both may point to the same struct when a stream
        // is read chunk by chunk. to starts equal to from, so after is never left without a value.
        glyphon::stream_position from{at->image, at->number, at->draws};
        glyphon::stream_position to = from;
        std::vector<double> sizes;
        // relative_sizes carries no length of its own; one entry per image is assumed, counted
        // from size. If size isn't a whole number of images, nothing is read from it.
        if (relative_sizes != nullptr && size % glyphon::image_bytes == 0)
            sizes.assign(relative_sizes, relative_sizes + size / glyphon::image_bytes);
        std::vector<glyphon::reading> readings;
        glyphon::result got = reader->reader->read_chunk(images, size, from, readings, &to,
                                                         relative_sizes != nullptr ? &sizes : nullptr);
        const std::string out = glyphon::batch_lines(
            readings, {.energies = (lines & GLYPHON_LINES_ENERGIES) != 0,
                       .plain = (lines & GLYPHON_LINES_PLAIN) != 0});
        if (written != nullptr)
            *written = out.size();
        if (after != nullptr)
            *after = glyphon_position{to.image, to.number, to.draws};
        // The terminating zero needs a byte too, hence >=. Ten characters in a buffer of 10 are
        // cut to 9 and *written becomes 11, the size to allocate; in a buffer of 11 they fit and
        // *written is 10. A null text with text_size 0 always lands in this branch, so the copy
        // below never sees it.
        if (out.size() >= text_size) {
            if (written != nullptr)
                *written = out.size() + 1;
            if (text_size > 0) {
                memcpy(text, out.data(), text_size - 1);
                text[text_size - 1] = '\0';
            }
            // A failed read outranks a short buffer: its own status and message are returned
            // through keep below.
            if (got)
                return bad_input(reader->message, "the text buffer is too small for the lines");
        } else {
            memcpy(text, out.data(), out.size());
            text[out.size()] = '\0';
        }
        return keep(got, reader->message);
    });
}

}  // extern "C"
