/* SPDX-License-Identifier: MIT */
/* _korvath_fast: the one-call fits of the Python package without the fixed
 * cost of a ctypes call.
 *
 * A single SU fit takes about a quarter of a microsecond in the library, and
 * a ctypes call about four times that. This module calls the same functions
 * of the curve library, through the addresses that the package's ctypes
 * binding hands it (bind), so that it uses the very library the package
 * loaded and links nothing itself; it computes nothing, and makes the Curve
 * object of a successful fit (and the fields of an exact fit's ExactFit)
 * directly from the library's result; layout() gives the sizes and field
 * offsets of the structures as this compiler lays them out, against which
 * the package's ctypes mirrors are tested. The package works without it
 * (the ctypes path). */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "korvath_curves.h"
#include "korvath_data.h"

typedef int (*fit4_function)(double, double, double, double, korvath_fitted *);
typedef int (*fit3_function)(double, double, double, korvath_fitted *);
typedef int (*exact_function)(double, double, double, double, korvath_exact *);

/* The library's korvath_fit, korvath_fit3 and korvath_fit_exact, set once
 * by bind. */
static fit4_function fit4 = NULL;
static fit3_function fit3 = NULL;
static exact_function exact = NULL;

/* bind(addresses of korvath_fit, korvath_fit3, korvath_fit_exact) */
static PyObject *bind(PyObject *self, PyObject *const *args, Py_ssize_t n) {
  (void)self;
  if (n != 3) {
    PyErr_SetString(PyExc_TypeError, "bind takes three addresses");
    return NULL;
  }
  /* (Through an integer: ISO C converts integers, not object pointers, to
   * function pointers.) */
  const uintptr_t a = (uintptr_t)PyLong_AsUnsignedLongLong(args[0]);
  const uintptr_t b = (uintptr_t)PyLong_AsUnsignedLongLong(args[1]);
  const uintptr_t c = (uintptr_t)PyLong_AsUnsignedLongLong(args[2]);
  if (PyErr_Occurred()) return NULL;
  fit4 = (fit4_function)a;
  fit3 = (fit3_function)b;
  exact = (exact_function)c;
  Py_RETURN_NONE;
}

/* An instance of the ctypes structure type `type` (Curve) holding c, made
 * without its __init__, as from_buffer_copy makes it. */
static PyObject *new_curve(PyObject *type_object, const korvath_curve *c) {
  PyTypeObject *type = (PyTypeObject *)type_object;
  PyObject *empty = PyTuple_New(0);
  if (empty == NULL) return NULL;
  PyObject *curve = type->tp_new(type, empty, NULL);
  Py_DECREF(empty);
  if (curve == NULL) return NULL;
  Py_buffer view;
  if (PyObject_GetBuffer(curve, &view, PyBUF_WRITABLE) != 0) {
    Py_DECREF(curve);
    return NULL;
  }
  if (view.len != (Py_ssize_t)sizeof *c) {
    PyBuffer_Release(&view);
    Py_DECREF(curve);
    PyErr_SetString(PyExc_TypeError, "Curve is not a korvath_curve");
    return NULL;
  }
  memcpy(view.buf, c, sizeof *c);
  PyBuffer_Release(&view);
  return curve;
}

/* fit(Curve, address of a korvath_fitted, mean, sd, skew, kurt or None):
 * the Curve (an instance of the ctypes structure type Curve, made without
 * its __init__, as from_buffer_copy makes it) when the status is 0, else
 * the status as an int, with the result in the korvath_fitted. The numbers
 * are floats already (the package checks them). */
static PyObject *fit(PyObject *self, PyObject *const *args, Py_ssize_t n) {
  (void)self;
  if (n != 6 || fit4 == NULL || !PyType_Check(args[0])) {
    PyErr_SetString(PyExc_TypeError, "fit: not bound, or bad arguments");
    return NULL;
  }
  korvath_fitted *out = (korvath_fitted *)PyLong_AsVoidPtr(args[1]);
  const double mean = PyFloat_AsDouble(args[2]);
  const double sd = PyFloat_AsDouble(args[3]);
  const double skew = PyFloat_AsDouble(args[4]);
  const double kurt = args[5] == Py_None ? 0.0 : PyFloat_AsDouble(args[5]);
  if (out == NULL || PyErr_Occurred()) return NULL;
  const int status = args[5] == Py_None ? fit3(mean, sd, skew, out)
                                        : fit4(mean, sd, skew, kurt, out);
  if (status != KORVATH_OK) return PyLong_FromLong(status);
  return new_curve(args[0], &out->curve);
}

/* fit_exact(Curve, address of a korvath_exact, mean, sd, skew, kurt): the
 * tuple (curve, converged, iterations, max_error, False, "") of an ExactFit
 * when the status is 0, else the status as an int, with the result in the
 * korvath_exact. */
static PyObject *fit_exact(PyObject *self, PyObject *const *args,
                           Py_ssize_t n) {
  (void)self;
  if (n != 6 || exact == NULL || !PyType_Check(args[0])) {
    PyErr_SetString(PyExc_TypeError, "fit_exact: not bound, or bad arguments");
    return NULL;
  }
  korvath_exact *out = (korvath_exact *)PyLong_AsVoidPtr(args[1]);
  const double mean = PyFloat_AsDouble(args[2]);
  const double sd = PyFloat_AsDouble(args[3]);
  const double skew = PyFloat_AsDouble(args[4]);
  const double kurt = PyFloat_AsDouble(args[5]);
  if (out == NULL || PyErr_Occurred()) return NULL;
  const int status = exact(mean, sd, skew, kurt, out);
  if (status != KORVATH_OK) return PyLong_FromLong(status);
  PyObject *curve = new_curve(args[0], &out->fit.curve);
  if (curve == NULL) return NULL;
  return Py_BuildValue("(NOidOs)", curve, out->converged ? Py_True : Py_False,
                       (int)out->iterations, out->max_error, Py_False, "");
}

/* The sizes ("korvath_curve") and field offsets ("korvath_curve.xi") of the
 * structures that the package mirrors with ctypes. */
#define SIZE(type) \
  { #type, sizeof(type) }
#define FIELD(type, field) \
  { #type "." #field, offsetof(type, field) }
static const struct {
  const char *name;
  size_t value;
} layout_table[] = {
    SIZE(korvath_curve),
    FIELD(korvath_curve, family),
    FIELD(korvath_curve, gamma),
    FIELD(korvath_curve, delta),
    FIELD(korvath_curve, lambda),
    FIELD(korvath_curve, xi),
    SIZE(korvath_moments),
    FIELD(korvath_moments, mean),
    FIELD(korvath_moments, sd),
    FIELD(korvath_moments, skew),
    FIELD(korvath_moments, kurt),
    SIZE(korvath_fitted),
    FIELD(korvath_fitted, curve),
    FIELD(korvath_fitted, status),
    FIELD(korvath_fitted, core_fault),
    FIELD(korvath_fitted, argument),
    FIELD(korvath_fitted, message),
    SIZE(korvath_exact),
    FIELD(korvath_exact, fit),
    FIELD(korvath_exact, converged),
    FIELD(korvath_exact, iterations),
    FIELD(korvath_exact, max_error),
    SIZE(korvath_sample),
    FIELD(korvath_sample, moments),
    FIELD(korvath_sample, count),
    FIELD(korvath_sample, min),
    FIELD(korvath_sample, max),
    FIELD(korvath_sample, estimator),
    FIELD(korvath_sample, status),
    FIELD(korvath_sample, message),
    SIZE(korvath_data_fit),
    FIELD(korvath_data_fit, curve),
    FIELD(korvath_data_fit, status),
    FIELD(korvath_data_fit, method),
    FIELD(korvath_data_fit, core_fault),
    FIELD(korvath_data_fit, converged),
    FIELD(korvath_data_fit, iterations),
    FIELD(korvath_data_fit, max_error),
    FIELD(korvath_data_fit, sample),
    FIELD(korvath_data_fit, z),
    FIELD(korvath_data_fit, quantiles),
    FIELD(korvath_data_fit, ratio),
    FIELD(korvath_data_fit, below),
    FIELD(korvath_data_fit, above),
    FIELD(korvath_data_fit, message),
    SIZE(korvath_gof),
    FIELD(korvath_gof, count),
    FIELD(korvath_gof, ks),
    FIELD(korvath_gof, ks_pvalue),
    FIELD(korvath_gof, ad),
    FIELD(korvath_gof, ad_pvalue),
    FIELD(korvath_gof, below),
    FIELD(korvath_gof, above),
    FIELD(korvath_gof, status),
    FIELD(korvath_gof, message),
};
#undef SIZE
#undef FIELD

/* layout(): {name: size or offset} of layout_table. */
static PyObject *layout(PyObject *self, PyObject *unused) {
  (void)self;
  (void)unused;
  PyObject *table = PyDict_New();
  if (table == NULL) return NULL;
  for (size_t i = 0; i < sizeof layout_table / sizeof layout_table[0]; ++i) {
    PyObject *value = PyLong_FromSize_t(layout_table[i].value);
    if (value == NULL ||
        PyDict_SetItemString(table, layout_table[i].name, value) != 0) {
      Py_XDECREF(value);
      Py_DECREF(table);
      return NULL;
    }
    Py_DECREF(value);
  }
  return table;
}

static PyMethodDef methods[] = {
    {"bind", (PyCFunction)(void (*)(void))bind, METH_FASTCALL,
     "bind(fit, fit3, fit_exact): the addresses of korvath_fit, korvath_fit3 "
     "and korvath_fit_exact"},
    {"layout", layout, METH_NOARGS,
     "layout(): the sizes and field offsets of the library's structures"},
    {"fit", (PyCFunction)(void (*)(void))fit, METH_FASTCALL,
     "fit(Curve, result, mean, sd, skew, kurt): a Curve, or the status"},
    {"fit_exact", (PyCFunction)(void (*)(void))fit_exact, METH_FASTCALL,
     "fit_exact(Curve, result, mean, sd, skew, kurt): the fields of an "
     "ExactFit, or the status"},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT,
                                    "_korvath_fast",
                                    NULL,
                                    -1,
                                    methods,
                                    NULL,
                                    NULL,
                                    NULL,
                                    NULL};

PyMODINIT_FUNC PyInit__korvath_fast(void) { return PyModule_Create(&module); }
