// Small DOM walking steps shared by the page reading code: the direct
// children of an element and one item of a collection, each as a new
// reference the caller releases.
#pragma once

#include "platform/mshtml/Mshtml.h"

// The direct element children of element (get_children queried for the
// collection interface) and their number. On failure *out stays NULL.
HRESULT GetChildren(IHTMLElement* element, IHTMLElementCollection** out, LONG* count);

// Item index of items queried for IHTMLElement (index as an unsigned
// VARIANT, empty second VARIANT). On failure *out stays NULL and the result
// is negative.
HRESULT ItemAt(IHTMLElementCollection* items, LONG index, IHTMLElement** out);
