#include "app/document_generator.h"

#include <ostream>

Result DocumentGenerator::generate_document(const std::string&, const std::string&, std::optional<std::string>,
                                            bool cli_mode) {
    const std::string message = "文档生成功能尚未提供";
    if (cli_mode)
        out() << message << std::endl;
    return {false, message};
}

void DocumentGenerator::batch_process_documents() { out() << "文档生成功能尚未提供" << std::endl; }
