// The Python module `glyphon`: the library's reader (include/glyphon/glyphon.h) as a class
// Recogniser, with readings as small read-only objects. The module only converts: Python inputs
// into the library's pixels, bits and strokes (refusing what the library would misread, with
// one line that names the culprit), and the library's reading back into Python values. The GIL
// is released while a reader reads, so other Python threads run meanwhile; one reader reads one
// input at a time (a lock), as the library wants.
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "glyphon/glyphon.h"

#include "decision/vote.h"
#include "recognition/sample_file.h"
#include "stream_run.h"

namespace py = pybind11;

namespace {

constexpr int side = glyphon::image_side;
constexpr int energy_count = 9;

// glyphon.SampleFileError, glyphon.ParameterFileError and glyphon.ReadError, made when the
// module is imported.
PyObject* sample_file_error = nullptr;
PyObject* parameter_file_error = nullptr;
PyObject* read_error = nullptr;

[[noreturn]] void raise(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

std::string type_name(py::handle object)
{
    return Py_TYPE(object.ptr())->tp_name;
}

// A Python buffer, released when it goes out of scope.
struct buffer_view {
    Py_buffer view{};
    bool held = false;
    buffer_view(py::handle object, int flags)
    {
        if (PyObject_GetBuffer(object.ptr(), &view, flags) != 0)
            throw py::error_already_set();
        held = true;
    }
    ~buffer_view()
    {
        if (held)
            PyBuffer_Release(&view);
    }
    buffer_view(const buffer_view&) = delete;
    buffer_view& operator=(const buffer_view&) = delete;
};

// Sequences that images and strokes are made of: lists, tuples, NumPy arrays and the like, but
// not text or bytes, whose items would be read as characters.
bool is_sequence(py::handle object)
{
    return PySequence_Check(object.ptr()) && !PyUnicode_Check(object.ptr()) &&
           !PyBytes_Check(object.ptr()) && !PyByteArray_Check(object.ptr());
}

// ---------------------------------------------------------------------------------------------
// Images: 120 x 120 values, each 0 or 1 (False or True), into one byte a pixel.

[[noreturn]] void refuse_value(int row, int column, const std::string& value)
{
    raise(PyExc_ValueError, "image pixel (" + std::to_string(row) + ", " + std::to_string(column) + ") is " +
                                value + ", not 0 or 1");
}

// The values of a two-dimensional buffer of element type T, through its strides.
template <typename T>
void copy_buffer(const Py_buffer& view, uint8_t* pixels)
{
    const char* base = static_cast<const char*>(view.buf);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            T value;
            memcpy(&value, base + row * view.strides[0] + column * view.strides[1], sizeof value);
            if (value == T(0))
                pixels[row * side + column] = 0;
            else if (value == T(1))
                pixels[row * side + column] = 1;
            else
                refuse_value(row, column, py::str(py::cast(value)).cast<std::string>());
        }
}

// A NumPy array or another object with a buffer: its shape must be 120 x 120 and its elements
// booleans, integers or floats of this machine's byte order.
void buffer_pixels(py::handle image, uint8_t* pixels)
{
    buffer_view held(image, PyBUF_RECORDS_RO);
    const Py_buffer& view = held.view;
    if (view.ndim != 2 || view.shape[0] != side || view.shape[1] != side) {
        std::string shape = "(";
        for (int d = 0; d < view.ndim; ++d)
            shape += (d ? ", " : "") + std::to_string(view.shape[d]);
        shape += view.ndim == 1 ? ",)" : ")";
        raise(PyExc_ValueError, "image of shape " + shape + ", not (120, 120)");
    }
    std::string format = view.format ? view.format : "B";
    if (!format.empty() && (format[0] == '@' || format[0] == '=' ||
                            (format[0] == '<' && PY_LITTLE_ENDIAN) || (format[0] == '>' && PY_BIG_ENDIAN)))
        format.erase(0, 1);
    const char kind = format.size() == 1 ? format[0] : '\0';
    const size_t size = static_cast<size_t>(view.itemsize);
    // Integer codes by size rather than by name: 'l' and 'q' are both 8 bytes here.
    switch (kind) {
    case '?': case 'B': case 'H': case 'I': case 'L': case 'Q':
        if (size == 1) return copy_buffer<uint8_t>(view, pixels);
        if (size == 2) return copy_buffer<uint16_t>(view, pixels);
        if (size == 4) return copy_buffer<uint32_t>(view, pixels);
        if (size == 8) return copy_buffer<uint64_t>(view, pixels);
        break;
    case 'b': case 'h': case 'i': case 'l': case 'q':
        if (size == 1) return copy_buffer<int8_t>(view, pixels);
        if (size == 2) return copy_buffer<int16_t>(view, pixels);
        if (size == 4) return copy_buffer<int32_t>(view, pixels);
        if (size == 8) return copy_buffer<int64_t>(view, pixels);
        break;
    case 'f':
        if (size == sizeof(float)) return copy_buffer<float>(view, pixels);
        break;
    case 'd':
        if (size == sizeof(double)) return copy_buffer<double>(view, pixels);
        break;
    default:
        break;
    }
    raise(PyExc_TypeError, "image elements of type '" + std::string(view.format ? view.format : "") +
                               "': booleans, integers or floats are read");
}

// Nested sequences: 120 rows of 120 values, each comparing equal to 0 or 1.
void sequence_pixels(py::handle image, uint8_t* pixels)
{
    const py::sequence rows = py::reinterpret_borrow<py::sequence>(image);
    const size_t height = rows.size();
    std::vector<py::sequence> row(height);
    for (size_t r = 0; r < height; ++r) {
        py::object item = rows[r];
        if (!is_sequence(item))
            raise(PyExc_ValueError, "image of shape (" + std::to_string(height) + ",): row " +
                                        std::to_string(r) + " is of type " + type_name(item) +
                                        ", not a row of pixels");
        row[r] = py::reinterpret_borrow<py::sequence>(item);
    }
    const size_t width = height ? row[0].size() : 0;
    for (size_t r = 1; r < height; ++r)
        if (row[r].size() != width)
            raise(PyExc_ValueError, "image of ragged shape: row 0 has " + std::to_string(width) +
                                        " pixels, row " + std::to_string(r) + " has " +
                                        std::to_string(row[r].size()));
    if (height != side || width != side)
        raise(PyExc_ValueError, "image of shape (" + std::to_string(height) + ", " + std::to_string(width) +
                                    "), not (120, 120)");
    const py::int_ zero(0), one(1);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const py::object value = row[r][c];
            if (value.equal(zero))
                pixels[r * side + c] = 0;
            else if (value.equal(one))
                pixels[r * side + c] = 1;
            else
                refuse_value(r, c, py::repr(value).cast<std::string>());
        }
}

std::vector<uint8_t> image_pixels(py::handle image)
{
    std::vector<uint8_t> pixels(side * side);
    if (PyObject_CheckBuffer(image.ptr()) && !PyBytes_Check(image.ptr()) && !PyByteArray_Check(image.ptr()))
        buffer_pixels(image, pixels.data());
    else if (is_sequence(image))
        sequence_pixels(image, pixels.data());
    else
        raise(PyExc_TypeError, "an image is a 120 x 120 array or nested sequence of 0/1 values, not of "
                               "type " + type_name(image) + " (read_stream_image reads 1800 bytes)");
    return pixels;
}

// ---------------------------------------------------------------------------------------------
// Strokes: a sequence of strokes, each a sequence of (x, y) points.

std::vector<glyphon::stroke> stroke_points(py::handle strokes)
{
    if (!is_sequence(strokes))
        raise(PyExc_TypeError, "strokes are a sequence of strokes, each a sequence of (x, y) points, "
                               "not of type " + type_name(strokes));
    std::vector<glyphon::stroke> out;
    const py::sequence all = py::reinterpret_borrow<py::sequence>(strokes);
    for (size_t s = 0; s < all.size(); ++s) {
        const py::object stroke = all[s];
        if (!is_sequence(stroke))
            raise(PyExc_TypeError, "stroke " + std::to_string(s) + " is of type " + type_name(stroke) +
                                       ", not a sequence of (x, y) points");
        const py::sequence points = py::reinterpret_borrow<py::sequence>(stroke);
        glyphon::stroke line;
        for (size_t p = 0; p < points.size(); ++p) {
            const std::string where = "stroke " + std::to_string(s) + ", point " + std::to_string(p);
            const py::object point = points[p];
            if (!is_sequence(point) || py::len(point) != 2)
                raise(PyExc_TypeError, where + " is " + py::repr(point).cast<std::string>() +
                                           ", not a pair (x, y)");
            const py::sequence xy = py::reinterpret_borrow<py::sequence>(point);
            double coordinate[2];
            for (int k = 0; k < 2; ++k) {
                const py::object value = xy[k];
                coordinate[k] = PyFloat_AsDouble(value.ptr());
                if (coordinate[k] == -1.0 && PyErr_Occurred()) {
                    PyErr_Clear();
                    raise(PyExc_TypeError, where + " has " + std::string(k ? "y " : "x ") +
                                               py::repr(value).cast<std::string>() + ", not a number");
                }
            }
            if (!std::isfinite(coordinate[0]) || !std::isfinite(coordinate[1]))
                raise(PyExc_ValueError,
                      where + " is " + py::repr(point).cast<std::string>() + ", not finite");
            line.push_back({coordinate[0], coordinate[1]});
        }
        out.push_back(std::move(line));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The Recogniser's settings.

// An integer setting from low to high; `range` says what is wrong with another.
long long setting(py::handle value, const char* name, long long low, long long high, const char* range)
{
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        raise(PyExc_TypeError, std::string(name) + " is of type " + type_name(value) + ", not an integer");
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number)
        throw py::error_already_set();
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || n < low || n > high)
        raise(PyExc_ValueError, std::string(name) + " " + py::str(number).cast<std::string>() + range);
    return n;
}

// Python's truth of a value (energies=1 is energies=True).
bool truth(py::handle value)
{
    const int truth = PyObject_IsTrue(value.ptr());
    if (truth < 0)
        throw py::error_already_set();
    return truth != 0;
}

// ---------------------------------------------------------------------------------------------
// Readings as Python sees them.

struct candidate {
    std::string character;
    int block;
    std::vector<double> energies;
};

struct reading {
    long long stream_index = -1;      // its place in a stream read with read_stream; -1 otherwise
    bool read = false;
    std::string best;                 // "" when nothing was read
    std::vector<int> rank_sums;       // empty when nothing was read
    std::vector<int> blocks;
    unsigned input_points = 0;
    std::vector<candidate> candidates;  // filled only when energies were asked for
};

reading from_library(const glyphon::reading& r, bool energies)
{
    reading out;
    out.read = r.read;
    out.input_points = r.input_points;
    if (!r.read)
        return out;
    out.best.assign(r.best, 3);
    out.rank_sums.assign(r.rank_sum, r.rank_sum + 3);
    out.blocks.assign(r.block, r.block + 3);
    if (energies)
        for (const glyphon::candidate& k : r.candidates)
            out.candidates.push_back({std::string(1, k.character), k.block,
                                      std::vector<double>(k.energy, k.energy + energy_count)});
    return out;
}

py::tuple as_tuple(const std::vector<int>& values)
{
    return py::cast(values).cast<py::tuple>();
}

std::string quoted(const std::string& text)
{
    return py::repr(py::str(text)).cast<std::string>();
}

std::string reading_repr(const reading& r)
{
    std::string text = "Reading(" + (r.stream_index >= 0 ? "stream_index=" + std::to_string(r.stream_index) + ", " : std::string()) +
                       "read=" + std::string(r.read ? "True" : "False") + ", best=" + quoted(r.best) +
                       ", rank_sums=" + py::repr(as_tuple(r.rank_sums)).cast<std::string>() +
                       ", blocks=" + py::repr(as_tuple(r.blocks)).cast<std::string>() +
                       ", input_points=" + std::to_string(r.input_points);
    if (!r.candidates.empty())
        text += ", candidates=[" + std::to_string(r.candidates.size()) + " candidates]";
    return text + ")";
}

// A stream reading of the stream-run piece into a Python reading.
reading from_stream(const stream_run::image_reading& r, bool energies)
{
    reading out;
    out.stream_index = r.stream_index;
    out.read = true;
    out.input_points = r.points;
    for (int k = 0; k < 3; ++k) {
        out.best.push_back(glyphon::characters[r.best[k]]);
        out.rank_sums.push_back(r.rank_sum[k]);
        out.blocks.push_back(r.block[k]);
    }
    if (energies)
        for (size_t k = 0; k < r.matched.size(); ++k) {
            const int n = r.matched[k];
            out.candidates.push_back({std::string(1, glyphon::characters[n % 62]), n / 62,
                                      std::vector<double>(r.energies.begin() + 9 * k,
                                                          r.energies.begin() + 9 * (k + 1))});
        }
    return out;
}

// The bytes of a buffer, or raises TypeError naming what was wanted.
std::string buffer_bytes(py::handle data, const char* what)
{
    if (!PyObject_CheckBuffer(data.ptr()))
        raise(PyExc_TypeError, std::string(what) + ", not of type " + type_name(data));
    buffer_view held(data, PyBUF_SIMPLE);
    return std::string(static_cast<const char*>(held.view.buf), static_cast<size_t>(held.view.len));
}

bool is_path(py::handle value)
{
    return PyUnicode_Check(value.ptr()) || PyObject_HasAttrString(value.ptr(), "__fspath__");
}

std::string path_bytes(py::handle value)
{
    return py::module_::import("os").attr("fsencode")(value).cast<std::string>();
}

// The parameter file beside a sample file: FILE.params for FILE.pos (else the name + .params).
std::string params_beside(const std::string& samples)
{
    const size_t dot = samples.rfind('.');
    const size_t slash = samples.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && samples.substr(dot) == ".pos")
        return samples.substr(0, dot) + ".params";
    return samples + ".params";
}

// ---------------------------------------------------------------------------------------------
// The Recogniser: a sample set and a reader over it, and the same set as the stream reads take
// it. The reader keeps the set by reference, so both live in this one object, the set first.

class python_reader {
public:
    python_reader(py::handle samples, py::handle seed_value, py::handle threads_value,
                  py::handle blocks_value, py::handle energies, py::handle vote_value,
                  py::handle shortlist_value, py::handle accurate, py::handle params,
                  py::handle writer_size_value)
    {
        const long long seed = setting(seed_value, "seed", 0, 0xffffffffLL, " is not in 0 to 4294967295");
        // More threads than a reading's candidates (62 a block) are never started.
        const long long threads = setting(threads_value, "threads", 1, INT_MAX, ": at least one is needed");
        long long blocks = setting(blocks_value, "blocks", 0, 64, ": 0 (every whole block) to 64");
        long long vote = vote_value.is_none() ? -1 : setting(vote_value, "vote", 1, 64 * 62, ": 1 to 3968");
        long long shortlist = shortlist_value.is_none() ? -1 : setting(shortlist_value, "shortlist", 0, 62,
                                                                     ": 0 (none) or 3 to 62");
        if (shortlist == 1 || shortlist == 2)
            raise(PyExc_ValueError, "shortlist " + std::to_string(shortlist) + ": 0 (none) or 3 to 62");
        double writer_size = PyFloat_AsDouble(writer_size_value.ptr());
        if (writer_size == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            raise(PyExc_TypeError, "writer_size is of type " + type_name(writer_size_value) + ", not a number");
        }
        if (!std::isfinite(writer_size) || writer_size < 0)
            raise(PyExc_ValueError, "writer_size " + py::repr(writer_size_value).cast<std::string>() +
                                        ": 0 (unknown) or a positive size");
        accurate_ = truth(accurate);
        // The parameter file first, as glyphon-batch reads it first.
        if (is_path(samples))
            samples_path_ = path_bytes(samples);
        // The parameter file: given, or with accurate=True the one beside the sample file.
        if (!params.is_none() || accurate_) {
            decision_params_result got;
            if (params.is_none()) {
                if (samples_path_.empty())
                    raise(PyExc_ValueError, "accurate=True with the sample file's bytes needs params= (the "
                                            "parameter file's path or bytes)");
                got = read_decision_params(params_beside(samples_path_));
            } else if (is_path(params)) {
                got = read_decision_params(path_bytes(params));
            } else {
                got = parse_decision_params(buffer_bytes(params, "params are a path or the bytes of a parameter file"),
                                            "(bytes)");
            }
            if (const decision_params_error* bad = std::get_if<decision_params_error>(&got))
                raise(parameter_file_error, bad->message);
            params_ = std::get<decision_params>(got);
            have_params_ = true;
        }
        load(samples);
        // glyphon-batch --accurate: every block, the parameter file's vote and shortlist unless
        // asked otherwise.
        if (accurate_) {
            if (vote < 0)
                vote = params_.vote;
            if (shortlist < 0)
                shortlist = params_.shortlist;
        }
        energies_ = truth(energies);
        glyphon::settings with{.seed = static_cast<uint32_t>(seed), .threads = static_cast<int>(threads),
                               .blocks = static_cast<int>(blocks), .energies = true};
        with.vote = vote < 0 ? 1 : static_cast<int>(vote);
        with.shortlist = shortlist < 0 ? 0 : static_cast<int>(shortlist);
        with.writer_size = writer_size;
        if (have_params_) {
            with.sizes.by_height = params_.case_rule.measure == size_measure::height;
            with.sizes.margin = params_.case_rule.margin;
            with.sizes.groups = params_.case_rule.groups;
            for (const case_size_model& m : params_.case_rule.models)
                with.sizes.models.push_back({m.character, m.mean, m.sd});
        }
        stream_.seed = with.seed;
        stream_.blocks = with.blocks;
        stream_.vote = with.vote;
        stream_.shortlist = with.shortlist;
        stream_.case_rule = have_params_ ? &params_.case_rule : nullptr;
        std::string error;
        if (!stream_run::blocks_matched(stream_set_, stream_, blocks_matched_, error))
            raise(sample_file_error, error);
        // The reader always keeps the candidates' energies; a reading hands them over when asked.
        reader_ = std::make_unique<glyphon::reader>(set_, with);
        // An empty image tries the set against the blocks asked for, so that a set with fewer
        // whole blocks is refused here rather than at the first reading.
        const std::vector<uint8_t> empty(side * side, 0);
        glyphon::reading r;
        bool ok;
        {
            py::gil_scoped_release unlocked;
            ok = reader_->read_pixels(empty.data(), r, error);
        }
        if (!ok)
            raise(sample_file_error, error);
    }

    reading read_pixels(py::handle image, py::object energies)
    {
        const std::vector<uint8_t> pixels = image_pixels(image);
        return read(energies, [&](glyphon::reading& r, std::string& error) {
            return reader_->read_pixels(pixels.data(), r, error);
        }, read_error);
    }

    reading read_bits(py::handle data, py::object energies)
    {
        if (!PyObject_CheckBuffer(data.ptr()))
            raise(PyExc_TypeError, "an image in stream layout is 1800 bytes, not of type " + type_name(data));
        buffer_view held(data, PyBUF_SIMPLE);
        if (held.view.len != glyphon::image_bytes)
            raise(PyExc_ValueError,
                  "an image in stream layout is 1800 bytes, not " + std::to_string(held.view.len));
        std::vector<uint8_t> bits(static_cast<const uint8_t*>(held.view.buf),
                                  static_cast<const uint8_t*>(held.view.buf) + glyphon::image_bytes);
        return read(energies, [&](glyphon::reading& r, std::string& error) {
            return reader_->read_image(bits.data(), r, error);
        }, read_error);
    }

    reading read_strokes(py::handle strokes, py::object energies)
    {
        const std::vector<glyphon::stroke> pen = stroke_points(strokes);
        return read(energies, [&](glyphon::reading& r, std::string& error) {
            return reader_->read_strokes(pen, r, error);
        }, PyExc_ValueError);
    }

    // The draws and input points of every whole image of data.
    py::tuple stream_draws(py::handle data)
    {
        const std::string bytes = buffer_bytes(data, "an image stream is bytes");
        std::vector<uint64_t> draws;
        std::vector<uint32_t> points;
        std::string error;
        bool ok;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> one_at_a_time(lock_);
            ok = stream_run::draws(stream_set_, stream_, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size(), draws, points, error);
        }
        if (!ok)
            raise(read_error, error);
        return py::make_tuple(py::cast(draws).cast<py::tuple>(), py::cast(points).cast<py::tuple>());
    }

    // The whole images of data read as images first, first + 1, ... of a stream whose images
    // before took draws_before draws.
    std::vector<reading> read_stream(py::handle data, py::handle first_value, py::handle draws_value,
                                     py::handle sizes, py::object energies)
    {
        const std::string bytes = buffer_bytes(data, "an image stream is bytes");
        const long long first = setting(first_value, "first", 0, LLONG_MAX, ": 0 or more");
        int overflow = 0;
        if (PyBool_Check(draws_value.ptr()) || !PyLong_Check(draws_value.ptr()))
            raise(PyExc_TypeError, "draws_before is of type " + type_name(draws_value) + ", not an integer");
        const unsigned long long draws = PyLong_AsUnsignedLongLong(draws_value.ptr());
        if (PyErr_Occurred()) {
            PyErr_Clear();
            overflow = 1;
        }
        if (overflow)
            raise(PyExc_ValueError, "draws_before " + py::repr(draws_value).cast<std::string>() +
                                        " is not in 0 to 2**64 - 1");
        std::vector<double> relative;
        if (!sizes.is_none()) {
            for (py::handle size : py::reinterpret_borrow<py::iterable>(sizes))
                relative.push_back(size.cast<double>());
            if (relative.size() != bytes.size() / glyphon::image_bytes)
                raise(PyExc_ValueError, "relative_sizes has " + std::to_string(relative.size()) +
                                            " sizes, the stream " +
                                            std::to_string(bytes.size() / glyphon::image_bytes) + " images");
        }
        const bool with_energies = energies.is_none() ? energies_ : truth(energies);
        std::vector<stream_run::image_reading> got;
        std::string error;
        bool ok;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> one_at_a_time(lock_);
            ok = stream_run::read(stream_set_, stream_, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size(), first, draws, relative, got, error);
        }
        std::vector<reading> out;
        out.reserve(got.size());
        for (const stream_run::image_reading& one : got)
            out.push_back(from_stream(one, with_energies));
        if (!ok) {
            // The readings before the failure go with it, as glyphon-batch prints them before
            // its line.
            py::object failure = py::reinterpret_borrow<py::object>(read_error)(error);
            failure.attr("readings") = py::cast(out);
            PyErr_SetObject(read_error, failure.ptr());
            throw py::error_already_set();
        }
        return out;
    }

    double ink_size(double width, double height) const
    {
        return ::ink_size(params_.case_rule.measure, width, height);
    }

    uint32_t seed() const { return reader_->current().seed; }
    int threads() const { return reader_->current().threads; }
    int blocks() const { return reader_->current().blocks; }
    int vote() const { return reader_->current().vote; }
    int shortlist() const { return reader_->current().shortlist; }
    double writer_size() const { return reader_->current().writer_size; }
    bool accurate() const { return accurate_; }
    bool case_rule() const { return have_params_ && !params_.case_rule.groups.empty(); }
    bool energies() const { return energies_; }
    int whole_blocks() const { return set_.blocks(); }
    int blocks_matched() const { return blocks_matched_; }
    int records() const { return set_.records(); }

private:
    void load(py::handle samples)
    {
        std::string error;
        bool ok;
        if (PyObject_CheckBuffer(samples.ptr())) {
            buffer_view held(samples, PyBUF_SIMPLE);
            py::gil_scoped_release unlocked;
            ok = glyphon::parse_samples(held.view.buf, static_cast<size_t>(held.view.len), "(bytes)", set_,
                                        error);
            if (ok)
                parse_sample_set(static_cast<const unsigned char*>(held.view.buf),
                                 static_cast<size_t>(held.view.len), "(bytes)", stream_set_);
        } else if (is_path(samples)) {
            // The path's own bytes, as the file system has them (os.fsencode).
            samples_path_ = path_bytes(samples);
            py::gil_scoped_release unlocked;
            ok = glyphon::load_samples(samples_path_, set_, error) &&
                 read_sample_set(samples_path_.c_str(), stream_set_, error);
        } else {
            raise(PyExc_TypeError,
                  "samples are a path or the bytes of a sample file, not of type " + type_name(samples));
        }
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        if (!ok)
            raise(sample_file_error, error);
    }

    // One reading by `call` under the reader's lock, without the GIL; a failure raises `failure`
    // with the library's line.
    template <typename Call>
    reading read(py::object energies, Call call, PyObject* failure)
    {
        const bool with_energies = energies.is_none() ? energies_ : truth(energies);
        glyphon::reading r;
        std::string error;
        bool ok;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> one_at_a_time(lock_);
            ok = call(r, error);
        }
        if (!ok)
            raise(failure, error);
        return from_library(r, with_energies);
    }

    glyphon::samples set_;
    sample_set stream_set_;
    std::string samples_path_;       // empty for bytes
    decision_params params_;
    bool have_params_ = false;
    bool accurate_ = false;
    stream_run::settings stream_;
    int32_t blocks_matched_ = 0;
    std::unique_ptr<glyphon::reader> reader_;
    bool energies_ = false;
    std::mutex lock_;
};

}  // namespace

PYBIND11_MODULE(_glyphon, m)
{
    m.doc() = R"(Recognition of handprinted characters (0-9, A-Z, a-z) by elastic matching.

A Recogniser loads a sample file once (one sample per character, or several blocks of 62
samples) and reads 120 x 120 one-bit images or pen strokes; every reading answers with the
three best characters and their weighted rank sums (lower is better):

    >>> import glyphon
    >>> r = glyphon.Recogniser("/usr/local/share/glyphon/data/numeng.pos", seed=7)
    >>> r.read_strokes([[(10, 10), (10, 90)], [(10, 90), (50, 90)]])
    Reading(read=True, best='LiR', rank_sums=(0, 79, 113), blocks=(0, 0, 0), input_points=41)

Every sample is bent onto the input by a 50-epoch self-organising training, nine deformation
energies say how much it had to bend, and the candidates are ranked by the weighted sum of their
places in each energy. The same samples, input and seed give the same answer to the last bit,
whatever the number of threads; a reading starts from the seed every time.)";

    // The signatures are written in the docstrings, in Python's terms.
    py::options options;
    options.disable_function_signatures();

    m.attr("characters") = py::str(glyphon::characters);
    m.attr("image_side") = glyphon::image_side;
    m.attr("image_bytes") = glyphon::image_bytes;
    m.attr("__version__") = GLYPHON_VERSION;

    // The errors are classes of the package glyphon (their __module__), so that a pickled one
    // (from a worker process to its client, say) comes back as itself.
    auto make_error = [&m](const char* name, const char* doc, py::tuple bases) {
        PyObject* type = PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), nullptr);
        if (type == nullptr)
            throw py::error_already_set();
        m.add_object(std::strchr(name, '.') + 1, py::handle(type));
        return type;
    };
    sample_file_error = make_error(
        "glyphon.SampleFileError",
        "A sample file that cannot be read, or whose samples cannot serve a reading (a file that is\n"
        "missing or unreadable, an unsound record, no record with points, fewer whole blocks than\n"
        "asked for). Its message is one line naming the file. An OSError and a ValueError alike.",
        py::make_tuple(py::handle(PyExc_OSError), py::handle(PyExc_ValueError)));
    parameter_file_error = make_error(
        "glyphon.ParameterFileError",
        "A parameter file (FILE.params beside FILE.pos) that cannot be read or is not one: its\n"
        "message is the line FILE:LINE: reason. An OSError and a ValueError alike.",
        py::make_tuple(py::handle(PyExc_OSError), py::handle(PyExc_ValueError)));
    read_error = make_error(
        "glyphon.ReadError",
        "A reading that failed in the recogniser (an energy check without terms, memory): its\n"
        "message is the one line glyphon-batch prints for it. A RuntimeError.",
        py::make_tuple(py::handle(PyExc_RuntimeError)));

    py::class_<candidate>(m, "Candidate",
                          "One sample tried against the input: its character, its block and its\n"
                          "nine deformation energies.")
        .def_readonly("character", &candidate::character,
                      "The sample's character (one of glyphon.characters).")
        .def_readonly("block", &candidate::block,
                      "The block of the sample file the sample comes from, from 0.")
        .def_property_readonly(
            "energies", [](const candidate& k) { return py::cast(k.energies).cast<py::tuple>(); },
            "Nine energies, lower is better: global, local and topology, each as the mean over all\n"
            "terms, over the top third and over the top tenth. 10000.0 in all nine for a sample whose\n"
            "point count does not fit the input's (not matched).")
        .def(py::pickle(
            [](const candidate& k) { return py::make_tuple(k.character, k.block, k.energies); },
            [](py::tuple t) {
                if (t.size() != 3)
                    throw std::runtime_error("a Candidate is pickled as 3 values");
                return candidate{t[0].cast<std::string>(), t[1].cast<int>(), t[2].cast<std::vector<double>>()};
            }))
        .def("__repr__", [](const candidate& k) {
            return "Candidate(character=" + quoted(k.character) + ", block=" + std::to_string(k.block) +
                   ", energies=" + py::repr(py::cast(k.energies).cast<py::tuple>()).cast<std::string>() + ")";
        }, "The character, the block and the nine energies.");

    py::class_<reading>(m, "Reading", "The answer of one reading.")
        .def_readonly("stream_index", &reading::stream_index,
                      "The image's place in the stream (read_stream), from 0; -1 for an image read alone.")
        .def_readonly("read", &reading::read,
                      "False when there was nothing to read (no ink, or ink almost everywhere).")
        .def_readonly("best", &reading::best,
                      "The three best characters, best first, as one str; '' when nothing was read.")
        .def_property_readonly(
            "rank_sums", [](const reading& r) { return as_tuple(r.rank_sums); },
            "The three characters' weighted rank sums over all candidates (lower is better); () when\n"
            "nothing was read.")
        .def_property_readonly(
            "blocks", [](const reading& r) { return as_tuple(r.blocks); },
            "The block of the sample behind each of the three characters; () when nothing was read.")
        .def_readonly("input_points", &reading::input_points,
                      "Points the input was thinned into (0: nothing read).")
        .def_readonly("candidates", &reading::candidates,
                      "With energies=True: every candidate (Candidate), block by block, 62 a block in\n"
                      "character order; otherwise [].")
        .def(py::pickle(
            [](const reading& r) {
                return py::make_tuple(r.stream_index, r.read, r.best, r.rank_sums, r.blocks, r.input_points,
                                      r.candidates);
            },
            [](py::tuple t) {
                if (t.size() != 7)
                    throw std::runtime_error("a Reading is pickled as 7 values");
                reading r;
                r.stream_index = t[0].cast<long long>();
                r.read = t[1].cast<bool>();
                r.best = t[2].cast<std::string>();
                r.rank_sums = t[3].cast<std::vector<int>>();
                r.blocks = t[4].cast<std::vector<int>>();
                r.input_points = t[5].cast<unsigned>();
                r.candidates = t[6].cast<std::vector<candidate>>();
                return r;
            }))
        .def("__eq__", [](const reading& a, const reading& b) {
            if (a.stream_index != b.stream_index || a.read != b.read || a.best != b.best || a.rank_sums != b.rank_sums || a.blocks != b.blocks ||
                a.input_points != b.input_points || a.candidates.size() != b.candidates.size())
                return false;
            for (size_t k = 0; k < a.candidates.size(); ++k)
                if (a.candidates[k].character != b.candidates[k].character ||
                    a.candidates[k].block != b.candidates[k].block ||
                    a.candidates[k].energies != b.candidates[k].energies)
                    return false;
            return true;
        }, py::is_operator(), "Equal when every field is, the candidates' energies included.")
        .def("__repr__", &reading_repr, "The fields, and the number of candidates when there are any.");

    py::class_<python_reader>(m, "Recogniser", R"(A reader of handprinted characters over one sample set.

Recogniser(samples, *, seed=1, threads=1, blocks=0, energies=False, vote=None, shortlist=None,
           accurate=False, params=None, writer_size=0)

samples     the path of a sample file (str or os.PathLike), or its bytes (bytes, bytearray,
            memoryview): per character a signed 32-bit little-endian point count and that many
            row, column pairs on a 300 x 300 grid, in the order of glyphon.characters; blocks
            of 62 records one after another.
seed        seed of the training's random presentation order (0 to 2**32 - 1); every reading
            of one image starts from it, so the same input always reads the same; a stream read
            with read_stream starts from it and goes on as glyphon-batch --seed does.
threads     threads that match one input's candidates side by side (the answer is the same for
            any number; read_stream reads on one).
blocks      blocks of the set matched per input, all their candidates ranked together; 0: every
            whole block (glyphon-batch --prototypes).
energies    whether readings list every candidate's energies (Reading.candidates) unless the
            call says otherwise.
vote        the K best ranked candidates vote for the three best (glyphon-batch --vote K);
            None: 1, or with accurate=True the parameter file's.
shortlist   two stages: of the blocks after the first 4 only the N best characters' candidates
            are matched (--shortlist N, 0 or 3 to 62); None: 0, or the parameter file's.
accurate    glyphon-batch --accurate: the vote and shortlist of the parameter file beside the
            sample file (FILE.params for FILE.pos), and its case rule for read_strokes with a
            writer_size and for read_stream with relative_sizes.
params      the parameter file's path or bytes, instead of the one beside the sample file
            (needed with accurate=True when samples are bytes); its case rule serves as above.
writer_size the writer's median ink size in the strokes' units (0: unknown); with a parameter
            file read_strokes applies its case rule.

Raises glyphon.SampleFileError, with the one line that says why, for a sample file that cannot
be read or that holds fewer whole blocks than asked for; glyphon.ParameterFileError for a
parameter file; ValueError for a setting out of range. A Recogniser reads one input at a time
(a second thread waits); it is large (about 60 MB of address space for each thread), so make
one and keep it.)")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      py::handle, py::handle, py::handle>(),
             py::arg("samples"), py::kw_only(), py::arg("seed") = py::int_(1), py::arg("threads") = py::int_(1),
             py::arg("blocks") = py::int_(0), py::arg("energies") = py::bool_(false),
             py::arg("vote") = py::none(), py::arg("shortlist") = py::none(),
             py::arg("accurate") = py::bool_(false), py::arg("params") = py::none(),
             py::arg("writer_size") = py::int_(0),
             "Recogniser(samples, *, seed=1, threads=1, blocks=0, energies=False, vote=None, "
             "shortlist=None, accurate=False, params=None, writer_size=0): see the class.")
        .def("stream_draws", &python_reader::stream_draws, py::arg("data"),
             R"(stream_draws(data) -> (draws, points)

For every whole image of data (bytes of an image stream, 1800 bytes an image), the draws of
the generator that its matching takes and its input points (0: an image without ink, skipped,
no draws), told by thinning it, without matching. The images before image k of a stream took
sum(draws[:k]) draws: read_stream(..., draws_before=that) reads on from there.)")
        .def("read_stream", &python_reader::read_stream, py::arg("data"), py::kw_only(),
             py::arg("first") = py::int_(0), py::arg("draws_before") = py::int_(0),
             py::arg("relative_sizes") = py::none(), py::arg("energies") = py::none(),
             R"(read_stream(data, *, first=0, draws_before=0, relative_sizes=None, energies=None) -> [Reading]

Reads the whole images of data as images first, first + 1, ... of a stream whose images before
took draws_before draws (stream_draws): the readings are those of glyphon-batch --seed S
reading the whole stream, for any way of cutting it into pieces. One Reading per image with
ink, in stream order, with its stream_index. relative_sizes: one per image (ink size / the
writer's median, 0 unknown) for the parameter file's case rule.)")
        .def("ink_size", &python_reader::ink_size, py::arg("width"), py::arg("height"),
             "ink_size(width, height): the size the case rule compares (the height, or the larger side).")
        .def("read_image", &python_reader::read_pixels, py::arg("image"), py::kw_only(),
             py::arg("energies") = py::none(),
             R"(read_image(image, *, energies=None) -> Reading

Reads a 120 x 120 image: a NumPy array (or any two-dimensional buffer) of booleans,
integers or floats, or nested sequences (120 rows of 120 values), row by row from the top,
every value 0 or 1 (False or True), 1 = ink. Another shape raises ValueError naming it, another
value ValueError naming the pixel. energies=True or False overrides the Recogniser's setting
for this reading. Returns a Reading.)")
        .def("read_stream_image", &python_reader::read_bits, py::arg("data"), py::kw_only(),
             py::arg("energies") = py::none(),
             R"(read_stream_image(data, *, energies=None) -> Reading

Reads one image in stream layout, as image files hold them back to back: 1800 bytes
(bytes, bytearray, memoryview), 15 bytes a row, top row first, the most significant bit the
leftmost pixel, 1 = ink. Another length raises ValueError. Returns a Reading.)")
        .def("read_strokes", &python_reader::read_strokes, py::arg("strokes"), py::kw_only(),
             py::arg("energies") = py::none(),
             R"(read_strokes(strokes, *, energies=None) -> Reading

Reads pen strokes: a sequence of strokes, each a sequence of (x, y) points (x
rightwards, y downwards, in any unit). They are drawn into an image as glyphon-stream and
glyphon-pad draw them: a round pen of 7 pixels, the larger side scaled to 80 pixels, centred.
A point that is not finite or lies beyond 1e6 raises ValueError naming it. Returns a Reading.)")
        .def_property_readonly("seed", &python_reader::seed, "The seed every reading starts from.")
        .def_property_readonly("threads", &python_reader::threads,
                               "Threads that match one input's candidates.")
        .def_property_readonly("blocks", &python_reader::blocks,
                               "Blocks matched per input as asked for (0: every whole block).")
        .def_property_readonly("vote", &python_reader::vote, "K of the vote (1: none).")
        .def_property_readonly("shortlist", &python_reader::shortlist, "N of the shortlist (0: none).")
        .def_property_readonly("accurate", &python_reader::accurate, "Whether made with accurate=True.")
        .def_property_readonly("case_rule", &python_reader::case_rule,
                               "Whether a parameter file's case rule is at hand.")
        .def_property_readonly("writer_size", &python_reader::writer_size, "The writer's median ink size (0: unknown).")
        .def_property_readonly("blocks_matched", &python_reader::blocks_matched,
                               "The blocks a reading matches (those asked for, or every whole block).")
        .def_property_readonly("energies", &python_reader::energies,
                               "Whether readings list every candidate's energies by default.")
        .def_property_readonly("whole_blocks", &python_reader::whole_blocks,
                               "Whole blocks of 62 records in the sample set.")
        .def_property_readonly("records", &python_reader::records, "Records read from the sample set.")
        .def("__repr__", [](const python_reader& r) {
            return "Recogniser(seed=" + std::to_string(r.seed()) +
                   ", threads=" + std::to_string(r.threads()) + ", blocks=" + std::to_string(r.blocks()) +
                   ", energies=" + (r.energies() ? "True" : "False") +
                   ", whole_blocks=" + std::to_string(r.whole_blocks()) + ")";
        }, "The settings and the whole blocks of the sample set.");
}
