#!/usr/bin/env python3
"""Fills the Spanish and English translations of the base windows' texts.

Run after lupdate has added new source texts:
  lupdate ... -ts src/framework/translations/apuracao_es.ts src/framework/translations/apuracao_en.ts
  python3 src/framework/translations/fill.py
"""
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))

# Portuguese text -> (Spanish, English)
T = {
    "&Adiciona": ("&Agrega", "&Add"),
    "&Altera": ("&Modifica", "&Change"),
    "&Cancela": ("&Cancela", "&Cancel"),
    "&Detalhes": ("&Detalles", "&Details"),
    "&Envia": ("&Envia", "&Send"),
    "&Exclui": ("&Borra", "&Delete"),
    "&Filtro": ("&Filtro", "&Filter"),
    "&Grava": ("&Graba", "&Save"),
    "&Gráfico": ("&Gráfico", "&Chart"),
    "&Idêntico": ("&Idéntico", "&Exact"),
    "&Imprime": ("&Imprime", "&Print"),
    "&Insere": ("&Inserta", "&Insert"),
    "&Localiza": ("&Localiza", "&Find"),
    "&Localizar": ("&Localizar", "&Find"),
    "&Maiúsculas": ("&Mayúsculas", "&Upper case"),
    "&Modifica": ("&Modifica", "&Modify"),
    "&Novo": ("&Nuevo", "&New"),
    "&OK": ("&OK", "&OK"),
    "&Pesquisa": ("&Búsqueda", "&Search"),
    "&Pesquisar": ("&Buscar", "&Search"),
    "&Sair": ("&Salir", "E&xit"),
    "&Tabela": ("&Tabla", "&Table"),
    "&Visualiza": ("&Ver", "&View"),
    "&Sim": ("&Sí", "&Yes"),
    "&Não": ("&No", "&No"),
    "Cancelar": ("Cancelar", "Cancel"),
    "Altera o registro corrente": ("Modifica el registro actual", "Changes the current record"),
    "Ativos": ("Activos", "Active"),
    "Aviso": ("Aviso", "Warning"),
    "Campo": ("Campo", "Field"),
    "Cancela": ("Cancela", "Cancel"),
    "Chave": ("Clave", "Key"),
    "Confirmação": ("Confirmación", "Confirmation"),
    "Conteúdo": ("Contenido", "Contains"),
    "Copiar informações técnicas": ("Copiar informaciones técnicas", "Copy technical information"),
    "Cria um novo registro": ("Crea un nuevo registro", "Creates a new record"),
    "Critério de Seleção": ("Criterio de Selección", "Selection Criteria"),
    "Dados alterados. Deseja gravar o registro?": ("Desea gravar el registro?", "Do you save record?"),
    "Data Inválida!\n\rFormato válido : DD/MM/AAAA": ("¡Fecha Inválida!\n\rFormato válido : DD/MM/AAAA",
                                                      "Invalid Date!\n\rValid format : DD/MM/YYYY"),
    "Data": ("Fecha", "Date"),
    "Descrição": ("Descripción", "Description"),
    "Deseja excluir registro?": ("Desea borrar el registro?", "Do you delete record?"),
    "Desmarcar Todos": ("Desmarcar Todos", "Unselect All"),
    "Documento": ("Documento", "Document"),
    "E&xportar": ("E&xportar", "E&xport"),
    "Emissão:": ("Emisión:", "Issued:"),
    "Empresa:": ("Empresa:", "Company:"),
    "Empresa": ("Empresa", "Company"),
    "Enviar E-mail": ("Enviar E-mail", "Send E-mail"),
    "Erro no Critério de Seleção!": ("¡Error en el Criterio de Selección!", "Error in the Selection Criteria!"),
    "Erro no filtro!": ("¡Error en el filtro!", "Filter error!"),
    "Erro": ("Error", "Error"),
    "Espécie": ("Especie", "Kind"),
    "Exclui o registro corrente": ("Borra el registro actual", "Deletes the current record"),
    "Exibir o relatório em vídeo": ("Exhibir el informe en pantalla", "Show the report on screen"),
    "Fechar a janela": ("Cerrar la ventana", "Close the window"),
    "Fechar a tela": ("Cerrar la pantalla", "Close the screen"),
    "Fechar": ("Cerrar", "Close"),
    "Filtra os dados": ("Filtra los datos", "Filters the data"),
    "Filtro": ("Filtro", "Filter"),
    "Finalizado por": ("Terminado por", "Ending with"),
    "Gravar e fechar a tela": ("Grabar y cerrar la pantalla", "Save and close the screen"),
    "Gravar e inserir um registro": ("Grabar e insertar un registro", "Save and insert a record"),
    "Imprime relatório de conferência": ("Imprime informe de conferencia", "Prints the checking report"),
    "Imprimir o relatório": ("Imprimir el informe", "Print the report"),
    "Inativos": ("Inactivos", "Inactive"),
    "Inconsistências Contábeis": ("Inconsistencias Contables", "Accounting Inconsistencies"),
    "Informação": ("Información", "Information"),
    "Iniciado por": ("Iniciado por", "Starting with"),
    "Inverter Seleção": ("Invertir Selección", "Invert Selection"),
    "Ir para a página ...": ("Ir a la página ...", "Go to page ..."),
    "Largura da Página": ("Ancho de la Página", "Page Width"),
    "Listagem ": ("Listado ", "Report "),
    "Localiza um registro": ("Localiza un registro", "Finds a record"),
    "Mensagem": ("Mensaje", "Message"),
    "Mi&núsculas": ("Mi&núsculas", "&Lower case"),
    "Não foi possível iniciar a impressão.": ("No fue posible iniciar la impresión.", "Printing could not start."),
    "OK": ("OK", "OK"),
    "Operador": ("Operador", "Operator"),
    "Período:": ("Período:", "Period:"),
    "Pesquisa ": ("Búsqueda ", "Search "),
    "Primeira página": ("Primera página", "First page"),
    "Próxima página": ("Próxima página", "Next page"),
    "Página %1 de %2": ("Página %1 de %2", "Page %1 of %2"),
    "Página Inteira": ("Página Entera", "Whole Page"),
    "Página anterior": ("Página anterior", "Previous page"),
    "Página:": ("Página:", "Page:"),
    "Relatorio": ("Informe", "Report"),
    "Relação Inconsistências Contabilização": ("Relación Inconsistencias Contabilización",
                                               "Accounting Posting Inconsistencies"),
    "Selecionar Todos": ("Seleccionar Todos", "Select All"),
    "Tamanho Normal": ("Tamaño Normal", "Normal Size"),
    "Todos": ("Todos", "All"),
    "Total:": ("Total:", "Total:"),
    "Título do Relatório": ("Título del Informe", "Report Title"),
    "Valor": ("Valor", "Value"),
    "Visualização": ("Visualización", "Preview"),
    "Última página": ("Última página", "Last page"),
    "Exportar": ("Exportar", "Export"),
    "&Salvar": ("&Guardar", "&Save"),
    "Formato": ("Formato", "Format"),
    "Caminho": ("Camino", "Path"),
}

def fill(path, column):
    tree = ET.parse(path)
    missing = set()
    for msg in tree.iter("message"):
        source = msg.find("source")
        # lupdate writes a carriage return as <byte value="xd"/>.
        src = (source.text or "") + "".join(("\r" if b.get("value") == "xd" else "") + (b.tail or "")
                                            for b in source.findall("byte"))
        tr = msg.find("translation")
        if src not in T:
            missing.add(src)
            continue
        text = T[src][column]
        for b in list(tr):
            tr.remove(b)
        parts = text.split("\r")
        tr.text = parts[0]
        for part in parts[1:]:
            b = ET.SubElement(tr, "byte", value="xd")
            b.tail = part
        tr.attrib.pop("type", None)
    tree.write(path, encoding="utf-8", xml_declaration=True)
    return missing

for name, col in (("apuracao_es.ts", 0), ("apuracao_en.ts", 1)):
    missing = fill(os.path.join(HERE, name), col)
    for m in sorted(missing):
        print(f"{name}: no translation for {m!r}")
