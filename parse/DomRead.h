// Small DOM walking steps shared by the page reading code: the direct
// children of an element and one item of a collection, each as a new
// reference the caller releases.
#pragma once

#include "platform/mshtml/Mshtml.h"

// The direct element children of element (get_children queried for the
// collection interface) and their number. On failure *out stays NULL.
HRESULT GetChildren(IHTMLElement* element, IHTMLElementCollection** out, LONG* count);

// The element's markup as a saved page carries it (the engine's
// DISPID_ENGINE_SAVEDHTML): an inert document, without scripts, handler
// attributes, javascript: links, frames, plug-ins, a refresh or a base
// address. Every piece of the page that a saved page copies is read through
// this call. On failure *out stays NULL.
HRESULT GetSavedHtml(IHTMLElement* element, BSTR* out);

// Item index of items queried for IHTMLElement (index as an unsigned
// VARIANT, empty second VARIANT). On failure *out stays NULL and the result
// is negative.
HRESULT ItemAt(IHTMLElementCollection* items, LONG index, IHTMLElement** out);
