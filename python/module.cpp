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

namespace py = pybind11;

namespace {

constexpr int side = glyphon::image_side;
constexpr int energy_count = 9;

// glyphon.SampleFileError, made when the module is imported.
PyObject* sample_file_error = nullptr;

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
    std::string text = "Reading(read=" + std::string(r.read ? "True" : "False") + ", best=" + quoted(r.best) +
                       ", rank_sums=" + py::repr(as_tuple(r.rank_sums)).cast<std::string>() +
                       ", blocks=" + py::repr(as_tuple(r.blocks)).cast<std::string>() +
                       ", input_points=" + std::to_string(r.input_points);
    if (!r.candidates.empty())
        text += ", candidates=[" + std::to_string(r.candidates.size()) + " candidates]";
    return text + ")";
}

// ---------------------------------------------------------------------------------------------
// The Recogniser: a sample set and a reader over it. The reader keeps the set by reference, so
// both live in this one object, the set first.

class python_reader {
public:
    python_reader(py::handle samples, py::handle seed_value, py::handle threads_value,
                  py::handle blocks_value, py::handle energies)
    {
        const long long seed = setting(seed_value, "seed", 0, 0xffffffffLL, " is not in 0 to 4294967295");
        // More threads than a reading's candidates (62 a block) are never started.
        const long long threads = setting(threads_value, "threads", 1, INT_MAX, ": at least one is needed");
        const long long blocks =
            setting(blocks_value, "blocks", 0, INT_MAX, ": 0 (every whole block) or more");
        load(samples);
        energies_ = truth(energies);
        // The reader always keeps the candidates' energies; a reading hands them over when asked.
        reader_ = std::make_unique<glyphon::reader>(
            set_, glyphon::settings{.seed = static_cast<uint32_t>(seed), .threads = static_cast<int>(threads),
                                    .blocks = static_cast<int>(blocks),
                                    .energies = true});
        // An empty image tries the set against the blocks asked for, so that a set with fewer
        // whole blocks is refused here rather than at the first reading.
        const std::vector<uint8_t> empty(side * side, 0);
        glyphon::reading r;
        std::string error;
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
        }, PyExc_RuntimeError);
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
        }, PyExc_RuntimeError);
    }

    reading read_strokes(py::handle strokes, py::object energies)
    {
        const std::vector<glyphon::stroke> pen = stroke_points(strokes);
        return read(energies, [&](glyphon::reading& r, std::string& error) {
            return reader_->read_strokes(pen, r, error);
        }, PyExc_ValueError);
    }

    uint32_t seed() const { return reader_->current().seed; }
    int threads() const { return reader_->current().threads; }
    int blocks() const { return reader_->current().blocks; }
    bool energies() const { return energies_; }
    int whole_blocks() const { return set_.blocks(); }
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
        } else if (PyUnicode_Check(samples.ptr()) || PyObject_HasAttrString(samples.ptr(), "__fspath__")) {
            // The path's own bytes, as the file system has them (os.fsencode).
            const std::string path = py::module_::import("os").attr("fsencode")(samples).cast<std::string>();
            py::gil_scoped_release unlocked;
            ok = glyphon::load_samples(path, set_, error);
        } else {
            raise(PyExc_TypeError,
                  "samples are a path or the bytes of a sample file, not of type " + type_name(samples));
        }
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
    std::unique_ptr<glyphon::reader> reader_;
    bool energies_ = false;
    std::mutex lock_;
};

}  // namespace

PYBIND11_MODULE(glyphon, m)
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

    sample_file_error = PyErr_NewExceptionWithDoc(
        "glyphon.SampleFileError",
        "A sample file that cannot be read, or whose samples cannot serve a reading (a file that is\n"
        "missing or unreadable, an unsound record, no record with points, fewer whole blocks than\n"
        "asked for). Its message is one line naming the file. An OSError and a ValueError alike.",
        py::make_tuple(py::handle(PyExc_OSError), py::handle(PyExc_ValueError)).ptr(), nullptr);
    if (sample_file_error == nullptr)
        throw py::error_already_set();
    m.add_object("SampleFileError", py::handle(sample_file_error));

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
        .def("__repr__", [](const candidate& k) {
            return "Candidate(character=" + quoted(k.character) + ", block=" + std::to_string(k.block) +
                   ", energies=" + py::repr(py::cast(k.energies).cast<py::tuple>()).cast<std::string>() + ")";
        }, "The character, the block and the nine energies.");

    py::class_<reading>(m, "Reading", "The answer of one reading.")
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
        .def("__eq__", [](const reading& a, const reading& b) {
            if (a.read != b.read || a.best != b.best || a.rank_sums != b.rank_sums || a.blocks != b.blocks ||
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

Recogniser(samples, *, seed=1, threads=1, blocks=0, energies=False)

samples   the path of a sample file (str or os.PathLike), or its bytes (bytes, bytearray,
          memoryview): per character a signed 32-bit little-endian point count and that many
          row, column pairs on a 300 x 300 grid, in the order of glyphon.characters; blocks of
          62 records one after another.
seed      seed of the training's random presentation order (0 to 2**32 - 1); every reading
          starts from it, so the same input always reads the same.
threads   threads that match one input's candidates side by side (the answer is the same for
          any number).
blocks    blocks of the set matched per input, all their candidates ranked together; 0: every
          whole block.
energies  whether readings list every candidate's energies (Reading.candidates) unless the
          call says otherwise.

Raises glyphon.SampleFileError, with the one line that says why, for a sample file that cannot
be read or that holds fewer whole blocks than asked for; ValueError for a seed, threads or
blocks out of range. A Recogniser reads one input at a time (a second thread waits); it is
large (about 60 MB of address space for each thread), so make one and keep it.)")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle>(), py::arg("samples"),
             py::kw_only(),
             py::arg("seed") = py::int_(1), py::arg("threads") = py::int_(1), py::arg("blocks") = py::int_(0),
             py::arg("energies") = py::bool_(false),
             "Recogniser(samples, *, seed=1, threads=1, blocks=0, energies=False): see the class.")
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
