#pragma once
// A document read back as a viewer reads it, through libxml2: an SVG as XML
// (the SVG namespace bound to "s" for XPath), a page as HTML. Only for the
// test binaries that link libxml2.

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <set>
#include <string>

namespace lokra::test {

class XmlDocument {
public:
    static XmlDocument Xml(const std::string& text) {
        return XmlDocument(xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", nullptr, XML_PARSE_NONET));
    }
    static XmlDocument Html(const std::string& text) {
        return XmlDocument(htmlReadMemory(text.data(), static_cast<int>(text.size()), "report.html", "UTF-8",
                                          HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
    }
    bool Parsed() const { return doc_ != nullptr; }

    // The string value of an XPath expression ("" for no node).
    std::string String(const std::string& xpath) const {
        const Result r = Evaluate("string(" + xpath + ")");
        return r && r->stringval ? reinterpret_cast<const char*>(r->stringval) : "";
    }
    // How many nodes it selects.
    double Count(const std::string& xpath) const {
        const Result r = Evaluate("count(" + xpath + ")");
        return r ? r->floatval : -1;
    }
    // The id attributes of the nodes it selects.
    std::set<std::string> Ids(const std::string& xpath) const {
        std::set<std::string> ids;
        const Result r = Evaluate(xpath);
        if (!r || !r->nodesetval) return ids;
        for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
            xmlChar* id = xmlGetProp(r->nodesetval->nodeTab[i], BAD_CAST "id");
            if (id) ids.insert(reinterpret_cast<const char*>(id));
            xmlFree(id);
        }
        return ids;
    }

private:
    struct FreeDoc {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };
    struct FreeContext {
        void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
    };
    struct FreeObject {
        void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
    };
    using Result = std::unique_ptr<xmlXPathObject, FreeObject>;

    explicit XmlDocument(xmlDoc* doc) : doc_(doc) {
        if (!doc_) return;
        context_.reset(xmlXPathNewContext(doc_.get()));
        xmlXPathRegisterNs(context_.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
    }
    Result Evaluate(const std::string& xpath) const {
        return Result(xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context_.get()));
    }

    std::unique_ptr<xmlDoc, FreeDoc> doc_;
    std::unique_ptr<xmlXPathContext, FreeContext> context_;
};

}  // namespace lokra::test
